// The peer of the `tessel convert` row: npm gcoord converting the same CSV
// file (lon,lat,id per line) from WGS84 to GCJ-02, written to stdout as
// lon,lat,id with the numbers in JavaScript's shortest form.
// Usage: node gcoord_convert.js FILE > out.csv
'use strict';
const fs = require('fs');
const gcoord = require('gcoord');

const text = fs.readFileSync(process.argv[2], 'utf8');
const lines = text.split('\n');
const out = new Array(lines.length);
let n = 0;
for (const line of lines) {
  if (line.length === 0) continue;
  const a = line.indexOf(',');
  const b = line.indexOf(',', a + 1);
  const lon = Number(line.slice(0, a));
  const lat = Number(line.slice(a + 1, b < 0 ? line.length : b));
  const p = gcoord.transform([lon, lat], gcoord.WGS84, gcoord.GCJ02);
  out[n++] = p[0] + ',' + p[1] + (b < 0 ? '' : line.slice(b));
}
out.length = n;
fs.writeSync(1, out.join('\n') + '\n');
