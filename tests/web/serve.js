// SPDX-License-Identifier: GPL-3.0-or-later
// A static server for the site on 127.0.0.1, for the tests and benchmarks (and for scripts/web
// --serve where there is no python3): `node serve.js SITE [PORT]`, or start(site, port) from a
// test. Port 0 takes a free one. Files are sent gzipped to a browser that asks for it, as a web
// server of the site would send them, and never cached, so every load is measured whole.
'use strict';
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.data': 'application/octet-stream',
};

function start(site, port = 0) {
  const root = path.resolve(site);
  // What each response carried over the wire, for the benchmark's bytes.
  const sent = [];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    let name = decodeURIComponent(url.pathname);
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      const headers = {
        'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      };
      if (/\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
        body = zlib.gzipSync(body, {level: 9});
        headers['Content-Encoding'] = 'gzip';
      }
      sent.push({name, bytes: body.length});
      response.writeHead(200, headers).end(body);
    });
  });
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => {
      resolve({server, sent, url: `http://127.0.0.1:${server.address().port}/`});
    });
  });
}

module.exports = {start};

if (require.main === module) {
  const [site, port] = process.argv.slice(2);
  start(site, Number(port || 8024)).then(({url}) => console.log(`Serving ${site} at ${url}`));
}
