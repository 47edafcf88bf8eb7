#!/usr/bin/env node
// devcloud: a local, in-memory stand-in for the cloud service, for
// development builds and the end-to-end tests.
//
//   node tools/devcloud/main.mjs [--port 4001] [--access-ttl SECONDS] [--web-origin URL]
//
// Listens on both loopback addresses (127.0.0.1 and ::1) so that
// "localhost" works whichever one it resolves to. With --port 0 a free port
// is chosen. The first line printed is "devcloud listening on http://localhost:PORT".
//
// Tokens: an access token lives --access-ttl seconds (15 minutes when not
// given); a refresh token lives 30 days and may be used any number of times.
// GET auth/apple and auth/google sign in a fixed account per provider and
// send the browser to <page origin>/auth/callback with the tokens (the page
// origin is --web-origin, else the Referer's), or, when no page is known and
// `source` was given, straight to the quillory:// link.
//
// Test switches (no token needed; loopback only):
//   POST /__test/reset                      forget every account and switch
//   POST /__test/fail {path, method?, status?, times?, body?, text?,
//                      contentType?, delayMs?}
//                                           answer the next `times` (1; 0 =
//                                           all) matching requests with this
//                                           status (and body), or delay them
//   POST /__test/expire-access-tokens {email?}
//   POST /__test/revoke-refresh-tokens {email?}
//   POST /__test/notify {email, type, title, message, actionRequired?, data?, createdAt?}
//   GET  /__test/requests                   the requests received, with the
//                                           headers the client sent and the status
//   GET  /__test/state?email=               one user's sections (with the
//                                           suggestions and changes made to
//                                           them), shares and envelope
//   GET  /__test/documents                  the document copies held, without
//                                           their ciphertext (its length instead)
import http from 'node:http';
import { createDevcloud } from './app.mjs';

function parseArgs(argv) {
  const options = { port: 4001, accessTtlSeconds: null, webOrigin: null };
  for (let i = 0; i < argv.length; i += 1) {
    const name = argv[i];
    const value = argv[i + 1];
    if (value === undefined) throw new Error(`missing value for ${name}`);
    i += 1;
    if (name === '--port') {
      const port = Number(value);
      if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`bad port ${value}`);
      options.port = port;
    } else if (name === '--access-ttl') {
      const seconds = Number(value);
      if (!(seconds > 0)) throw new Error(`bad access-ttl ${value}`);
      options.accessTtlSeconds = seconds;
    } else if (name === '--web-origin') {
      options.webOrigin = new URL(value).origin;
    } else {
      throw new Error(`unknown option ${name}`);
    }
  }
  return options;
}

function listen(server, port, host) {
  return new Promise((resolve, reject) => {
    const onError = (err) => {
      server.off('listening', onListening);
      reject(err);
    };
    const onListening = () => {
      server.off('error', onError);
      resolve(server.address().port);
    };
    server.once('error', onError);
    server.once('listening', onListening);
    server.listen({ port, host, ipv6Only: host === '::1' });
  });
}

async function main() {
  let options;
  try {
    options = parseArgs(process.argv.slice(2));
  } catch (err) {
    console.error(`devcloud: ${err.message}`);
    console.error('usage: main.mjs [--port N] [--access-ttl SECONDS] [--web-origin URL]');
    process.exit(2);
  }
  const app = createDevcloud({
    accessTtlMs: options.accessTtlSeconds ? options.accessTtlSeconds * 1000 : undefined,
    webOrigin: options.webOrigin,
    log: (line) => console.error(line),
  });
  const handler = (req, res) => {
    app.handle(req, res).catch((err) => {
      console.error(`devcloud: ${err?.stack ?? err}`);
      if (!res.headersSent) res.writeHead(500);
      res.end();
    });
  };

  // Both loopback addresses on one port. With port 0 the IPv4 socket picks
  // the port; if ::1 has it taken already, try again with another.
  let servers = [];
  let port = options.port;
  for (let attempt = 0; attempt < 20; attempt += 1) {
    const v4 = http.createServer(handler);
    port = await listen(v4, options.port, '127.0.0.1');
    const v6 = http.createServer(handler);
    try {
      await listen(v6, port, '::1');
      servers = [v4, v6];
      break;
    } catch (err) {
      if (err.code === 'EADDRNOTAVAIL' || err.code === 'EAFNOSUPPORT') {
        console.error('devcloud: no IPv6 loopback here; listening on 127.0.0.1 only');
        servers = [v4];
        break;
      }
      v4.close();
      if (options.port !== 0) throw err;
    }
  }
  if (servers.length === 0) throw new Error('could not listen on both loopback addresses');
  console.log(`devcloud listening on http://localhost:${port}`);

  const stop = () => {
    for (const server of servers) server.close();
    for (const server of servers) server.closeAllConnections?.();
    process.exit(0);
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

main().catch((err) => {
  console.error(`devcloud: ${err.message}`);
  process.exit(1);
});
