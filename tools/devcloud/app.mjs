// The devcloud's request handling: CORS, the test switches under /__test/,
// and every endpoint of the cloud service's REST interface under /api/v1/.
import { FAMILY_MAX_MEMBERS, Store } from './store.mjs';
import { Switches } from './switches.mjs';

const ALLOWED_HEADERS = 'Authorization, Content-Type, x-native-client, x-refresh-token';
const ALLOWED_METHODS = 'GET, POST, PUT, DELETE, OPTIONS';
const MAX_BODY_BYTES = 64 * 1024 * 1024;

class HttpError extends Error {
  constructor(status, error, message = error) {
    super(message);
    this.status = status;
    this.body = { error, message };
  }
}

function corsHeaders(req) {
  const origin = req.headers.origin;
  const headers = {
    'Access-Control-Allow-Methods': ALLOWED_METHODS,
    'Access-Control-Allow-Headers': ALLOWED_HEADERS,
    'Access-Control-Max-Age': '600',
    Vary: 'Origin',
  };
  // Echo the page's origin (a page of the devbridge, of the program's own
  // scheme, or a development server) so that requests with credentials work.
  if (origin) {
    headers['Access-Control-Allow-Origin'] = origin;
    headers['Access-Control-Allow-Credentials'] = 'true';
  }
  return headers;
}

function send(res, req, status, body, extraHeaders = {}) {
  const headers = { ...corsHeaders(req), ...extraHeaders };
  if (body === undefined || status === 204) {
    res.writeHead(status, headers);
    res.end();
    return;
  }
  if (typeof body === 'string' && headers['Content-Type']) {
    res.writeHead(status, headers);
    res.end(body);
    return;
  }
  const text = JSON.stringify(body);
  res.writeHead(status, { ...headers, 'Content-Type': 'application/json; charset=utf-8' });
  res.end(text);
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY_BYTES) {
        reject(new HttpError(413, 'Payload too large'));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

function parseJsonBody(text) {
  if (text.trim() === '') return {};
  try {
    return JSON.parse(text);
  } catch {
    throw new HttpError(400, 'Invalid JSON body');
  }
}

function requireText(body, field) {
  const value = body?.[field];
  if (typeof value !== 'string' || value.trim() === '') throw new HttpError(400, `Missing field: ${field}`);
  return value;
}

function bearer(req) {
  const header = req.headers.authorization ?? '';
  const match = /^Bearer\s+(.+)$/i.exec(header);
  return match ? match[1].trim() : null;
}

function ipOf(req) {
  return req.socket.remoteAddress ?? null;
}

// Shallow-to-deep list of the paths whose values differ between two objects.
function changedPaths(before, after, prefix = '') {
  const out = [];
  const keys = new Set([...Object.keys(before ?? {}), ...Object.keys(after ?? {})]);
  for (const key of keys) {
    const a = before?.[key];
    const b = after?.[key];
    const path = prefix ? `${prefix}.${key}` : key;
    const bothObjects = a && b && typeof a === 'object' && typeof b === 'object' && !Array.isArray(a) && !Array.isArray(b);
    if (bothObjects) out.push(...changedPaths(a, b, path));
    else if (JSON.stringify(a) !== JSON.stringify(b)) out.push(path);
  }
  return out;
}

export function createDevcloud({ accessTtlMs, webOrigin = null, log = () => {} } = {}) {
  const store = new Store({ accessTtlMs });
  const switches = new Switches();
  const routes = [];
  const route = (method, pattern, handler, { auth = true } = {}) => {
    const names = [];
    const regex = new RegExp(
      '^/api/v1/' +
        pattern.replace(/:([a-zA-Z]+)/g, (_, name) => {
          names.push(name);
          return '([^/]+)';
        }) +
        '$',
    );
    routes.push({ method, regex, names, handler, auth });
  };

  // ---- authentication ---------------------------------------------------------

  route('POST', 'auth/register', ({ body, req }) => {
    const email = requireText(body, 'email');
    const password = requireText(body, 'password');
    if (!/^[^@\s]+@[^@\s]+$/.test(email.trim())) throw new HttpError(400, 'Invalid email address');
    if (password.length < 6) throw new HttpError(400, 'Password must be at least 6 characters');
    if (store.userByEmail(email)) throw new HttpError(409, 'Email already registered', 'An account with this email already exists');
    const user = store.createUser({
      email,
      password,
      publicKey: typeof body.publicKey === 'string' ? body.publicKey : null,
      firstName: typeof body.firstName === 'string' ? body.firstName : '',
      lastName: typeof body.lastName === 'string' ? body.lastName : '',
    });
    store.record(user.id, 'register', {}, ipOf(req));
    return [201, { user: store.publicUser(user) }];
  }, { auth: false });

  route('POST', 'auth/login', ({ body, req }) => {
    const user = store.userByEmail(body?.email);
    if (!user || !store.checkPassword(user, body?.password)) {
      if (user) store.record(user.id, 'login_failed', {}, ipOf(req));
      throw new HttpError(401, 'Invalid email or password');
    }
    const tokens = store.issueTokens(user.id);
    store.record(user.id, 'login', {}, ipOf(req));
    return [200, { ...tokens, user: store.publicUser(user) }];
  }, { auth: false });

  route('POST', 'auth/refresh', ({ req }) => {
    const refreshed = store.refreshAccess(req.headers['x-refresh-token']);
    if (!refreshed) throw new HttpError(401, 'Invalid refresh token');
    return [200, { accessToken: refreshed.accessToken, refreshToken: refreshed.refreshToken }];
  }, { auth: false });

  route('POST', 'auth/logout', ({ req }) => {
    const token = bearer(req);
    const user = store.userForAccessToken(token);
    if (token) store.revokeAccessToken(token);
    if (user) store.record(user.id, 'logout', {}, ipOf(req));
    return [200, { success: true }];
  }, { auth: false });

  route('GET', 'auth/verify', ({ user }) => [200, { user: store.publicUser(user) }]);

  // Provider sign-in: the devcloud plays the provider too. It signs in (or
  // creates) one account per provider and sends the browser to the sign-in
  // callback page with the tokens, as the real service does.
  for (const provider of ['apple', 'google']) {
    route('GET', `auth/${provider}`, ({ req, query }) => {
      const email = `${provider}.user@devcloud.test`;
      const user = store.userByEmail(email) ??
        store.createUser({ email, password: null, publicKey: null, firstName: provider === 'apple' ? 'Apple' : 'Google', lastName: 'User' });
      const tokens = store.issueTokens(user.id);
      store.record(user.id, 'oauth_login', { provider }, ipOf(req));
      const params = new URLSearchParams({ accessToken: tokens.accessToken, refreshToken: tokens.refreshToken });
      const source = query.get('source');
      if (source) params.set('source', source);
      let origin = webOrigin;
      if (!origin && req.headers.referer) {
        try {
          origin = new URL(req.headers.referer).origin;
        } catch {
          origin = null;
        }
      }
      if (origin) return [302, undefined, { Location: `${origin}/auth/callback?${params}` }];
      if (source) {
        const deep = `quillory://auth/callback?accessToken=${encodeURIComponent(tokens.accessToken)}&refreshToken=${encodeURIComponent(tokens.refreshToken)}`;
        return [302, undefined, { Location: deep }];
      }
      throw new HttpError(400, 'No page to return to', 'Start the sign-in from a page of the web interface');
    }, { auth: false });
  }

  // ---- users -----------------------------------------------------------------

  route('GET', 'users/public-key/:email', ({ params }) => {
    const user = store.userByEmail(params.email);
    if (!user || !user.publicKey) throw new HttpError(404, 'User not found');
    return [200, { publicKey: user.publicKey }];
  }, { auth: false });

  route('GET', 'users/autocomplete', ({ user, query }) => {
    const q = (query.get('q') ?? '').trim().toLowerCase();
    if (q.length < 2) return [200, { users: [] }];
    const users = [...store.users.values()]
      .filter((u) => u.id !== user.id && (u.email.includes(q) || store.displayName(u).toLowerCase().includes(q)))
      .slice(0, 10)
      .map((u) => ({ id: u.id, name: store.displayName(u), email: u.email, publicKey: u.publicKey }));
    return [200, { users }];
  });

  route('DELETE', 'users/account', ({ user, body }) => {
    if (body?.confirmationText !== 'DELETE MY ACCOUNT') {
      throw new HttpError(400, 'Invalid confirmation', 'Please type DELETE MY ACCOUNT to confirm');
    }
    store.deleteUser(user.id);
    return [200, { success: true }];
  });

  // ---- sections ----------------------------------------------------------------

  const ownSection = (user, id) => {
    const section = store.sections.get(id);
    if (!section || section.ownerId !== user.id) throw new HttpError(404, 'Section not found');
    return section;
  };
  const shareFor = (user, sectionId) =>
    [...store.shares.values()].find((s) => s.sectionId === sectionId && s.recipientId === user.id && !s.revoked);

  route('GET', 'sections/mine', ({ user }) => {
    const sections = [...store.sections.values()]
      .filter((s) => s.ownerId === user.id)
      .map((s) => ({ id: s.id, sectionName: s.sectionName, version: s.version, updatedAt: s.updatedAt, createdAt: s.createdAt }));
    return [200, { sections }];
  });

  route('GET', 'sections/shared', ({ user }) => {
    const sections = [...store.shares.values()]
      .filter((s) => s.recipientId === user.id && !s.revoked)
      .flatMap((share) => {
        const section = store.sections.get(share.sectionId);
        const owner = store.users.get(share.ownerId);
        if (!section || !owner) return [];
        return [{
          shareId: share.shareId,
          sectionId: section.id,
          sectionName: section.sectionName,
          ownerEmail: owner.email,
          role: share.role,
          version: section.version,
          encryptedData: section.encryptedData,
          nonce: section.nonce,
          encryptedDek: share.encryptedDek,
        }];
      });
    return [200, { sections }];
  });

  route('GET', 'sections/shares/outgoing', ({ user }) => {
    const byEmail = new Map();
    for (const share of store.shares.values()) {
      if (share.ownerId !== user.id) continue;
      const recipient = store.users.get(share.recipientId);
      const section = store.sections.get(share.sectionId);
      if (!recipient || !section) continue;
      const entry = byEmail.get(recipient.email) ?? { email: recipient.email, shares: [] };
      entry.shares.push({ shareId: share.shareId, sectionName: section.sectionName, role: share.role, revoked: share.revoked, createdAt: share.createdAt });
      byEmail.set(recipient.email, entry);
    }
    return [200, { recipients: [...byEmail.values()] }];
  });

  route('POST', 'sections/shares/:shareId/revoke', ({ user, params, req }) => {
    const share = store.shares.get(params.shareId);
    if (!share || share.ownerId !== user.id) throw new HttpError(404, 'Share not found');
    share.revoked = true;
    store.record(user.id, 'share_revoke', { shareId: share.shareId }, ipOf(req));
    return [200, { success: true }];
  });

  route('POST', 'sections/upload', ({ user, body, req }) => {
    const sectionName = requireText(body, 'sectionName');
    const encryptedData = requireText(body, 'encryptedData');
    const nonce = requireText(body, 'nonce');
    let section = [...store.sections.values()].find((s) => s.ownerId === user.id && s.sectionName === sectionName);
    const now = store.isoNow();
    if (section) {
      Object.assign(section, { encryptedData, nonce, version: section.version + 1, updatedAt: now });
      store.record(user.id, 'section_update', { sectionName }, ipOf(req));
    } else {
      section = { id: store.newId('s'), ownerId: user.id, sectionName, encryptedData, nonce, version: 1, createdAt: now, updatedAt: now, data: null, changes: [], suggestions: [] };
      store.sections.set(section.id, section);
      store.record(user.id, 'section_create', { sectionName }, ipOf(req));
    }
    return [200, { sectionId: section.id, version: section.version }];
  });

  route('POST', 'sections/share', ({ user, body, req }) => {
    const recipientEmail = requireText(body, 'recipientEmail');
    const role = body.role;
    if (role !== 'viewer' && role !== 'suggester') throw new HttpError(400, 'Invalid role');
    if (!Array.isArray(body.sectionIds) || body.sectionIds.length === 0) throw new HttpError(400, 'Missing field: sectionIds');
    const deks = new Map((Array.isArray(body.encryptedDeksForRecipient) ? body.encryptedDeksForRecipient : [])
      .map((d) => [String(d?.sectionId), d?.encryptedDek]));
    const recipient = store.userByEmail(recipientEmail);
    if (!recipient) throw new HttpError(404, 'Recipient not found', 'No user with this email address');
    if (recipient.id === user.id) throw new HttpError(400, 'Cannot share with yourself');
    const sections = body.sectionIds.map((id) => ownSection(user, String(id)));
    for (const section of sections) {
      const dek = deks.get(section.id);
      if (typeof dek !== 'string' || dek === '') throw new HttpError(400, `Missing encrypted key for section ${section.id}`);
    }
    for (const section of sections) {
      const existing = [...store.shares.values()].find((s) => s.sectionId === section.id && s.recipientId === recipient.id);
      if (existing) Object.assign(existing, { role, encryptedDek: deks.get(section.id), revoked: false });
      else {
        const share = { shareId: store.newId('sh'), ownerId: user.id, recipientId: recipient.id, sectionId: section.id, role, encryptedDek: deks.get(section.id), revoked: false, createdAt: store.isoNow() };
        store.shares.set(share.shareId, share);
      }
      store.record(user.id, 'section_share', { sectionName: section.sectionName, email: recipient.email }, ipOf(req));
      store.record(recipient.id, 'section_shared_with_user', { sectionName: section.sectionName, email: user.email });
    }
    store.notify(recipient.id, {
      type: 'section_shared',
      title: 'New shared section',
      message: `${store.displayName(user)} shared ${sections.length === 1 ? 'a section' : `${sections.length} sections`} with you`,
      data: { ownerEmail: user.email, sectionIds: sections.map((s) => s.id) },
    });
    return [200, { success: true }];
  });

  route('GET', 'sections/:id/changes', ({ user, params }) => {
    const section = store.sections.get(params.id);
    if (!section || (section.ownerId !== user.id && !shareFor(user, section.id))) throw new HttpError(404, 'Section not found');
    return [200, { changes: section.changes }];
  });

  // Who may change a section's data and history: its owner, or a recipient
  // whose share gives the role "editor" (viewers and suggesters may not).
  const editableSection = (user, id) => {
    const section = store.sections.get(id);
    if (!section) throw new HttpError(404, 'Section not found');
    if (section.ownerId === user.id || shareFor(user, section.id)?.role === 'editor') return section;
    throw new HttpError(403, 'Forbidden', 'You may not change this section');
  };

  route('POST', 'sections/:id/revert/:editorId', ({ user, params }) => {
    const section = editableSection(user, params.id);
    let changesReverted = 0;
    for (const change of section.changes) {
      if (change.editorId === params.editorId && !change.reverted) {
        change.reverted = true;
        changesReverted += 1;
      }
    }
    return [200, { changesReverted }];
  });

  route('POST', 'sections/:id/update', ({ user, params, body, req }) => {
    const section = editableSection(user, params.id);
    if (!body.data || typeof body.data !== 'object') throw new HttpError(400, 'Missing field: data');
    if (body.trackChanges) {
      for (const fieldPath of changedPaths(section.data ?? {}, body.data)) {
        section.changes.push({ id: store.newId('c'), editorId: user.id, editorEmail: user.email, editorName: store.displayName(user), fieldPath, createdAt: store.isoNow(), reverted: false });
      }
    }
    section.data = body.data;
    section.updatedAt = store.isoNow();
    store.record(user.id, section.ownerId === user.id ? 'section_update' : 'section_update_direct', { sectionName: section.sectionName }, ipOf(req));
    return [200, { success: true }];
  });

  route('POST', 'sections/:id/suggest', ({ user, params, body, req }) => {
    const section = store.sections.get(params.id);
    if (!section) throw new HttpError(404, 'Section not found');
    const share = shareFor(user, section.id);
    if (!share || share.role !== 'suggester') throw new HttpError(403, 'Forbidden', 'You may not suggest changes to this section');
    if (!body.suggestedData || typeof body.suggestedData !== 'object') throw new HttpError(400, 'Missing field: suggestedData');
    section.suggestions.push({ id: store.newId('sg'), editorId: user.id, suggestedData: body.suggestedData, createdAt: store.isoNow() });
    store.record(user.id, 'suggestion_create', { sectionName: section.sectionName }, ipOf(req));
    store.notify(section.ownerId, { type: 'suggestion', title: 'New suggestion', message: `${store.displayName(user)} suggested changes to ${section.sectionName}` });
    return [200, { success: true }];
  });

  route('GET', 'sections/:id', ({ user, params }) => {
    const section = store.sections.get(params.id);
    if (!section || (section.ownerId !== user.id && !shareFor(user, section.id))) throw new HttpError(404, 'Section not found');
    return [200, { id: section.id, sectionName: section.sectionName, encryptedData: section.encryptedData, nonce: section.nonce, version: section.version, updatedAt: section.updatedAt }];
  });

  // ---- cloud sync and documents --------------------------------------------------

  route('POST', 'cloud-sync/upload', ({ user, body, req }) => {
    for (const field of ['dataType', 'encryptedData', 'nonce', 'encryptedDek']) requireText(body, field);
    const previous = store.cloudSync.get(user.id);
    const envelope = { ...body, serverVersion: (previous?.serverVersion ?? 0) + 1, uploadedAt: store.isoNow() };
    store.cloudSync.set(user.id, envelope);
    store.record(user.id, 'profile_update', { dataType: body.dataType }, ipOf(req));
    return [200, { success: true, version: envelope.serverVersion }];
  });

  route('GET', 'documents', ({ user }) => {
    const documents = [...store.documents.values()]
      .filter((d) => d.ownerId === user.id)
      .map(({ encryptedData, ownerId, ...rest }) => rest);
    return [200, { documents }];
  });

  route('POST', 'documents/upload', ({ user, body, req }) => {
    const fileName = requireText(body, 'fileName');
    requireText(body, 'encryptedData');
    requireText(body, 'nonce');
    requireText(body, 'encryptedDek');
    if (typeof body.fileSize !== 'number' || !(body.fileSize >= 0)) throw new HttpError(400, 'Missing field: fileSize');
    const doc = {
      id: store.newId('d'),
      ownerId: user.id,
      fileName,
      fileSize: body.fileSize,
      mimeType: typeof body.mimeType === 'string' ? body.mimeType : null,
      category: typeof body.category === 'string' ? body.category : 'personal',
      sectionName: typeof body.sectionName === 'string' ? body.sectionName : null,
      metadata: body.metadata ?? {},
      encryptedData: body.encryptedData,
      nonce: body.nonce,
      encryptedDek: body.encryptedDek,
      createdAt: store.isoNow(),
    };
    store.documents.set(doc.id, doc);
    store.record(user.id, 'document_upload', { fileName }, ipOf(req));
    return [201, { documentId: doc.id }];
  });

  // ---- family ----------------------------------------------------------------------

  const activeFamily = (user) => {
    const group = store.familyOf(user.id);
    if (!group) throw new HttpError(404, 'You are not part of a family group');
    return group;
  };

  route('GET', 'family/documents/by-member/all', ({ user }) => {
    const group = activeFamily(user);
    const memberDocuments = {};
    for (const member of group.members.filter((m) => m.status === 'accepted')) {
      const memberUser = store.users.get(member.userId);
      if (!memberUser) continue;
      memberDocuments[member.userId] = {
        member: { id: member.userId, name: store.displayName(memberUser) },
        documents: [...store.documents.values()]
          .filter((d) => d.ownerId === member.userId)
          .map((d) => ({ id: d.id, fileName: d.fileName, mimeType: d.mimeType, fileSize: String(d.fileSize), createdAt: d.createdAt })),
      };
    }
    return [200, { memberDocuments }];
  });

  route('GET', 'family', ({ user }) => [200, { familyGroup: store.familyView(activeFamily(user)) }]);

  route('POST', 'family/create', ({ user, req }) => {
    if (store.familyOf(user.id)) throw new HttpError(409, 'You are already part of a family group');
    const group = { id: store.newId('f'), ownerId: user.id, createdAt: store.isoNow(), members: [
      { id: store.newId('m'), userId: user.id, email: user.email, role: 'owner', status: 'accepted', joinedAt: store.isoNow(), token: null },
    ] };
    store.families.set(group.id, group);
    store.record(user.id, 'family_member_add', { email: user.email }, ipOf(req));
    return [201, { familyGroup: store.familyView(group) }];
  });

  route('POST', 'family/invite', ({ user, body, req }) => {
    const email = requireText(body, 'email');
    const group = activeFamily(user);
    if (group.ownerId !== user.id) throw new HttpError(403, 'Only the family owner can invite members');
    const invitee = store.userByEmail(email);
    if (!invitee) throw new HttpError(404, 'User not found', 'No user with this email address');
    if (group.members.some((m) => m.userId === invitee.id)) throw new HttpError(409, 'User is already a member or invited');
    if (store.familyOf(invitee.id)) throw new HttpError(409, 'User is already part of a family group');
    if (group.members.length >= FAMILY_MAX_MEMBERS) throw new HttpError(400, 'Family group is full');
    const token = store.newId('inv') + '-' + Math.random().toString(36).slice(2, 10);
    group.members.push({ id: store.newId('m'), userId: invitee.id, email: invitee.email, role: 'member', status: 'pending', joinedAt: null, token });
    store.notify(invitee.id, {
      type: 'family_invite',
      title: 'Family group invitation',
      message: `${store.displayName(user)} invited you to join their family group`,
      actionRequired: true,
      data: { token, groupId: group.id, inviterEmail: user.email },
    });
    store.record(user.id, 'family_invite_sent', { email: invitee.email }, ipOf(req));
    return [200, { success: true }];
  });

  route('DELETE', 'family/member/:id', ({ user, params, req }) => {
    const group = activeFamily(user);
    if (group.ownerId !== user.id) throw new HttpError(403, 'Only the family owner can remove members');
    const member = group.members.find((m) => m.id === params.id || m.userId === params.id);
    if (!member) throw new HttpError(404, 'Member not found');
    if (member.userId === user.id) throw new HttpError(400, 'The owner cannot be removed');
    group.members = group.members.filter((m) => m !== member);
    store.notify(member.userId, { type: 'family_removed', title: 'Removed from family group', message: `${store.displayName(user)} removed you from their family group` });
    store.record(user.id, 'family_member_remove', { email: member.email }, ipOf(req));
    return [200, { success: true }];
  });

  route('GET', 'family/search-users', ({ user, query }) => {
    const q = (query.get('query') ?? '').trim().toLowerCase();
    if (q.length < 3) return [200, { users: [] }];
    const users = [...store.users.values()]
      .filter((u) => u.id !== user.id && (u.email.includes(q) || store.displayName(u).toLowerCase().includes(q)))
      .slice(0, 10)
      .map((u) => ({ id: u.id, name: store.displayName(u), email: u.email }));
    return [200, { users }];
  });

  const inviteFor = (user, token) => {
    for (const group of store.families.values()) {
      const member = group.members.find((m) => m.token === token && m.status === 'pending');
      if (member) {
        if (member.userId !== user.id) throw new HttpError(403, 'This invitation is for another user');
        return { group, member };
      }
    }
    throw new HttpError(404, 'Invitation not found or already answered');
  };

  route('POST', 'family/accept/:token', ({ user, params, req }) => {
    const { group, member } = inviteFor(user, params.token);
    member.status = 'accepted';
    member.joinedAt = store.isoNow();
    member.token = null;
    store.notify(group.ownerId, { type: 'family_accepted', title: 'Invitation accepted', message: `${store.displayName(user)} joined your family group` });
    store.record(user.id, 'family_invite_accepted', { email: user.email }, ipOf(req));
    return [200, { success: true }];
  });

  route('POST', 'family/decline/:token', ({ user, params, req }) => {
    const { group, member } = inviteFor(user, params.token);
    group.members = group.members.filter((m) => m !== member);
    store.record(user.id, 'family_invite_rejected', { email: user.email }, ipOf(req));
    return [200, { success: true }];
  });

  // ---- notifications and activity ------------------------------------------------------

  route('GET', 'notifications', ({ user }) => [200, { notifications: store.notifications.get(user.id) ?? [] }]);

  route('PUT', 'notifications/:id/read', ({ user, params }) => {
    const notification = (store.notifications.get(user.id) ?? []).find((n) => n.id === params.id);
    if (!notification) throw new HttpError(404, 'Notification not found');
    notification.read = true;
    return [200, { success: true }];
  });

  route('GET', 'activity', ({ user }) => {
    const activities = [...(store.activities.get(user.id) ?? [])].reverse();
    return [200, { activities }];
  });

  // ---- test switches ----------------------------------------------------------------------

  async function handleTestRoute(req, res, url) {
    const body = req.method === 'POST' ? parseJsonBody(await readBody(req)) : {};
    const path = url.pathname;
    if (req.method === 'POST' && path === '/__test/reset') {
      store.reset();
      switches.reset();
      return send(res, req, 200, { ok: true });
    }
    if (req.method === 'POST' && path === '/__test/fail') {
      return send(res, req, 200, { ok: true, rule: switches.addFailure(body) });
    }
    if (req.method === 'POST' && path === '/__test/expire-access-tokens') {
      const user = body.email ? store.userByEmail(body.email) : null;
      if (body.email && !user) return send(res, req, 404, { error: 'User not found' });
      return send(res, req, 200, { ok: true, expired: store.expireAccessTokens(user ? user.id : null) });
    }
    if (req.method === 'POST' && path === '/__test/revoke-refresh-tokens') {
      const user = body.email ? store.userByEmail(body.email) : null;
      if (body.email && !user) return send(res, req, 404, { error: 'User not found' });
      return send(res, req, 200, { ok: true, revoked: store.revokeRefreshTokens(user ? user.id : null) });
    }
    if (req.method === 'POST' && path === '/__test/notify') {
      const user = store.userByEmail(body.email);
      if (!user) return send(res, req, 404, { error: 'User not found' });
      const notification = store.notify(user.id, {
        type: body.type ?? 'info',
        title: body.title ?? 'Notification',
        message: body.message ?? '',
        actionRequired: Boolean(body.actionRequired),
        data: body.data ?? {},
      });
      if (typeof body.createdAt === 'string') notification.createdAt = body.createdAt;
      return send(res, req, 200, { ok: true, notification });
    }
    if (req.method === 'GET' && path === '/__test/documents') {
      // The document copies as stored, without their ciphertext.
      const documents = [...store.documents.values()].map(({ encryptedData, ownerId, ...rest }) => ({
        ...rest,
        ownerEmail: store.users.get(ownerId)?.email ?? null,
        encryptedBytes: Buffer.from(encryptedData, 'base64').length,
      }));
      return send(res, req, 200, { documents });
    }
    if (req.method === 'GET' && path === '/__test/requests') {
      return send(res, req, 200, { requests: switches.requests });
    }
    if (req.method === 'GET' && path === '/__test/state') {
      const user = store.userByEmail(url.searchParams.get('email'));
      if (!user) return send(res, req, 404, { error: 'User not found' });
      const sections = [...store.sections.values()].filter((s) => s.ownerId === user.id).map(({ ownerId, ...rest }) => rest);
      const shares = [...store.shares.values()].filter((s) => s.ownerId === user.id || s.recipientId === user.id);
      return send(res, req, 200, { sections, shares, envelope: store.cloudSync.get(user.id) ?? null });
    }
    return send(res, req, 404, { error: 'Unknown test switch' });
  }

  // ---- dispatch ---------------------------------------------------------------------------

  async function handle(req, res) {
    const url = new URL(req.url, 'http://localhost');
    if (req.method === 'OPTIONS') return send(res, req, 204);
    if (url.pathname.startsWith('/__test/')) return handleTestRoute(req, res, url);

    const logged = switches.logRequest(req, url);
    res.on('finish', () => {
      logged.status = res.statusCode;
      logged.answeredAt = Date.now();
    });
    const failure = switches.takeFailure(req.method, url.pathname);
    if (failure) {
      if (failure.hold) {
        req.resume();
        return undefined;
      }
      if (failure.delayMs) await new Promise((r) => setTimeout(r, failure.delayMs));
      if (failure.status) {
        if (typeof failure.text === 'string') {
          return send(res, req, failure.status, failure.text, { 'Content-Type': failure.contentType ?? 'text/plain' });
        }
        return send(res, req, failure.status, failure.body ?? { error: 'Injected failure', message: 'Injected failure' });
      }
    }

    const matches = routes.filter((r) => r.regex.test(url.pathname));
    if (matches.length === 0) return send(res, req, 404, { error: 'Not found', message: `No endpoint ${url.pathname}` });
    const entry = matches.find((r) => r.method === req.method);
    if (!entry) return send(res, req, 405, { error: 'Method not allowed' });

    try {
      const raw = await readBody(req);
      const body = ['POST', 'PUT', 'DELETE'].includes(req.method) ? parseJsonBody(raw) : {};
      const found = entry.regex.exec(url.pathname);
      const params = {};
      entry.names.forEach((name, i) => {
        params[name] = decodeURIComponent(found[i + 1]);
      });
      let user = null;
      if (entry.auth) {
        user = store.userForAccessToken(bearer(req));
        if (!user) throw new HttpError(401, 'Unauthorized', 'Invalid or expired token');
      }
      const [status, payload, headers] = entry.handler({ req, body, params, query: url.searchParams, user });
      return send(res, req, status, payload, headers);
    } catch (err) {
      if (err instanceof HttpError) return send(res, req, err.status, err.body);
      log(`devcloud: ${req.method} ${url.pathname}: ${err?.stack ?? err}`);
      return send(res, req, 500, { error: 'Internal error', message: String(err?.message ?? err) });
    }
  }

  return { handle, store, switches };
}
