// The devcloud's memory: users, tokens, sections and shares, cloud copies,
// documents, family groups, notifications and activity. Everything lives in
// plain maps and is gone when the process ends (or on reset).
import crypto from 'node:crypto';

export const ACCESS_TOKEN_TTL_MS_DEFAULT = 15 * 60 * 1000;
export const REFRESH_TOKEN_TTL_MS = 30 * 24 * 60 * 60 * 1000;
export const FAMILY_MAX_MEMBERS = 6;

function randomToken(prefix) {
  return prefix + crypto.randomBytes(32).toString('base64url');
}

function hashPassword(password, salt = crypto.randomBytes(16)) {
  const digest = crypto.scryptSync(password, salt, 32, { N: 1024, r: 8, p: 1 });
  return { salt: salt.toString('base64'), digest: digest.toString('base64') };
}

function passwordMatches(password, stored) {
  const again = crypto.scryptSync(password, Buffer.from(stored.salt, 'base64'), 32, { N: 1024, r: 8, p: 1 });
  return crypto.timingSafeEqual(again, Buffer.from(stored.digest, 'base64'));
}

export class Store {
  constructor({ accessTtlMs = ACCESS_TOKEN_TTL_MS_DEFAULT, now = () => Date.now() } = {}) {
    this.accessTtlMs = accessTtlMs;
    this.now = now;
    this.reset();
  }

  reset() {
    this.users = new Map(); // id -> user
    this.accessTokens = new Map(); // token -> { userId, expiresAt }
    this.refreshTokens = new Map(); // token -> { userId, expiresAt }
    this.sections = new Map(); // id -> section
    this.shares = new Map(); // shareId -> share
    this.cloudSync = new Map(); // userId -> envelope
    this.documents = new Map(); // id -> document
    this.families = new Map(); // id -> group
    this.notifications = new Map(); // userId -> [notification]
    this.activities = new Map(); // userId -> [activity]
    this.nextId = 1;
  }

  newId(prefix = '') {
    return `${prefix}${this.nextId++}`;
  }

  isoNow() {
    return new Date(this.now()).toISOString();
  }

  // ---- users -------------------------------------------------------------

  userByEmail(email) {
    const wanted = String(email ?? '').trim().toLowerCase();
    for (const user of this.users.values()) if (user.email === wanted) return user;
    return null;
  }

  createUser({ email, password, publicKey, firstName, lastName }) {
    const user = {
      id: crypto.randomUUID(),
      email: String(email).trim().toLowerCase(),
      password: password === null ? null : hashPassword(String(password)),
      publicKey: publicKey ?? null,
      firstName: firstName ?? '',
      lastName: lastName ?? '',
      createdAt: this.isoNow(),
    };
    this.users.set(user.id, user);
    return user;
  }

  checkPassword(user, password) {
    return user.password !== null && passwordMatches(String(password ?? ''), user.password);
  }

  publicUser(user) {
    return {
      id: user.id,
      email: user.email,
      firstName: user.firstName,
      lastName: user.lastName,
      createdAt: user.createdAt,
    };
  }

  displayName(user) {
    const name = `${user.firstName ?? ''} ${user.lastName ?? ''}`.trim();
    return name || user.email;
  }

  deleteUser(userId) {
    this.users.delete(userId);
    for (const [token, entry] of this.accessTokens) if (entry.userId === userId) this.accessTokens.delete(token);
    for (const [token, entry] of this.refreshTokens) if (entry.userId === userId) this.refreshTokens.delete(token);
    for (const [id, section] of this.sections) if (section.ownerId === userId) this.sections.delete(id);
    for (const [id, share] of this.shares) {
      if (share.ownerId === userId || share.recipientId === userId) this.shares.delete(id);
    }
    for (const [id, doc] of this.documents) if (doc.ownerId === userId) this.documents.delete(id);
    for (const [id, group] of this.families) {
      if (group.ownerId === userId) this.families.delete(id);
      else group.members = group.members.filter((m) => m.userId !== userId);
    }
    this.cloudSync.delete(userId);
    this.notifications.delete(userId);
    this.activities.delete(userId);
  }

  // ---- tokens --------------------------------------------------------------
  // An access token lives accessTtlMs; a refresh token lives 30 days and may
  // be used any number of times (the client refreshes from several requests
  // at once without coordinating them).

  issueTokens(userId) {
    const accessToken = randomToken('at_');
    const refreshToken = randomToken('rt_');
    this.accessTokens.set(accessToken, { userId, expiresAt: this.now() + this.accessTtlMs });
    this.refreshTokens.set(refreshToken, { userId, expiresAt: this.now() + REFRESH_TOKEN_TTL_MS });
    return { accessToken, refreshToken };
  }

  userForAccessToken(token) {
    const entry = token ? this.accessTokens.get(token) : undefined;
    if (!entry) return null;
    if (entry.expiresAt <= this.now()) {
      this.accessTokens.delete(token);
      return null;
    }
    return this.users.get(entry.userId) ?? null;
  }

  // A new access token for a valid refresh token; the refresh token stays valid.
  refreshAccess(refreshToken) {
    const entry = refreshToken ? this.refreshTokens.get(refreshToken) : undefined;
    if (!entry || entry.expiresAt <= this.now() || !this.users.has(entry.userId)) return null;
    const accessToken = randomToken('at_');
    this.accessTokens.set(accessToken, { userId: entry.userId, expiresAt: this.now() + this.accessTtlMs });
    return { accessToken, refreshToken, userId: entry.userId };
  }

  revokeAccessToken(token) {
    return this.accessTokens.delete(token);
  }

  expireAccessTokens(userId = null) {
    let count = 0;
    for (const [token, entry] of this.accessTokens) {
      if (userId === null || entry.userId === userId) {
        this.accessTokens.delete(token);
        count += 1;
      }
    }
    return count;
  }

  revokeRefreshTokens(userId = null) {
    let count = 0;
    for (const [token, entry] of this.refreshTokens) {
      if (userId === null || entry.userId === userId) {
        this.refreshTokens.delete(token);
        count += 1;
      }
    }
    return count;
  }

  // ---- notifications and activity -----------------------------------------

  notify(userId, { type, title, message, actionRequired = false, data = {} }) {
    const list = this.notifications.get(userId) ?? [];
    const notification = {
      id: this.newId('n'),
      type,
      title,
      message,
      read: false,
      actionRequired,
      createdAt: this.isoNow(),
      data,
    };
    list.push(notification);
    this.notifications.set(userId, list);
    return notification;
  }

  record(userId, eventType, metadata = {}, ipAddress = null) {
    const list = this.activities.get(userId) ?? [];
    list.push({ id: this.newId('a'), eventType, metadata, ipAddress, createdAt: this.isoNow() });
    this.activities.set(userId, list);
  }

  // ---- family ----------------------------------------------------------------

  familyOf(userId, { includePending = false } = {}) {
    for (const group of this.families.values()) {
      if (group.ownerId === userId) return group;
      if (group.members.some((m) => m.userId === userId && (includePending || m.status === 'accepted'))) return group;
    }
    return null;
  }

  familyView(group) {
    const members = group.members.map((m) => {
      const user = this.users.get(m.userId);
      return {
        id: m.id,
        userId: m.userId,
        email: user?.email ?? m.email,
        role: m.role,
        status: m.status,
        joinedAt: m.joinedAt,
        user: { firstName: user?.firstName ?? '', lastName: user?.lastName ?? '' },
      };
    });
    return {
      id: group.id,
      ownerId: group.ownerId,
      memberCount: members.filter((m) => m.status === 'accepted').length,
      maxMembers: FAMILY_MAX_MEMBERS,
      members,
    };
  }
}
