import {chromium} from 'playwright-core';
import fs from 'node:fs';
import {measureBatch} from './responsiveness.mjs';
const browser = await chromium.launch({executablePath: '/usr/bin/chromium', args: ['--no-sandbox']});
const context = await browser.newContext();
const page = await context.newPage();
await page.goto('file:///work/wt/30/build-web/torvik-web-1.2.0.html');
const dir = '/tmp/exp30/many'; fs.mkdirSync(dir, {recursive: true});
const files = [];
const src = fs.readdirSync('/tmp/inp30').filter(n => fs.statSync('/tmp/inp30/' + n).size < 5000);
for (let i = 0; files.length < 2000; i++) { const t = `${dir}/${i}-${src[i % src.length]}`; if (!fs.existsSync(t)) fs.copyFileSync('/tmp/inp30/' + src[i % src.length], t); files.push(t); }
console.log(JSON.stringify(await measureBatch(page, context, files, {slowdown: Number(process.argv[2] || 6)})));
console.log(JSON.stringify(await page.evaluate(() => ({tasks: window.torvikMeasured.tasks.map(t => [Math.round(t.start - window.torvikMeasured.chosen), Math.round(t.duration)])}))));
await browser.close();
