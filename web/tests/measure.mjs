// Measures how the page answers during a large batch, and prints the
// figures: for each run, the longest task on the page's thread, the
// longest time the progress line stood still, and the whole batch's time.
//
//   node measure.mjs PAGE INPUTS [FILES [SLOWDOWN [RUNS]]]
//
// PAGE is the built page (torvik-web-X.Y.Z.html), INPUTS a folder of input
// files (torvik_web_inputs makes one), of which those under 5,000 bytes are
// copied until there are FILES of them (2000 by default); SLOWDOWN is the
// CPU throttling rate (6 by default), RUNS the number of runs (3).
// TORVIK_CHROMIUM names the browser where it is not /usr/bin/chromium.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {chromium} from 'playwright-core';

import {measureBatch} from './responsiveness.mjs';

const [pagePath, inputs, count = '2000', slowdown = '6', runs = '3'] = process.argv.slice(2);
if (!pagePath || !inputs) {
    console.error('usage: node measure.mjs PAGE INPUTS [FILES [SLOWDOWN [RUNS]]]');
    process.exit(2);
}
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'torvik-measure-'));
const sources = fs.readdirSync(inputs).filter((name) => fs.statSync(path.join(inputs, name)).size < 5000).sort();
const files = [];
for (let index = 0; files.length < Number(count); index++) {
    const source = sources[index % sources.length];
    const target = path.join(folder, `${Math.floor(index / sources.length) + 1}-${source}`);
    fs.copyFileSync(path.join(inputs, source), target);
    files.push(target);
}
const browser = await chromium.launch({
    executablePath: process.env.TORVIK_CHROMIUM || '/usr/bin/chromium',
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
});
try {
    console.log(`${files.length} files, CPU slowed ${slowdown} times`);
    for (let run = 1; run <= Number(runs); run++) {
        const context = await browser.newContext();
        const page = await context.newPage();
        await page.goto(pathToFileURL(path.resolve(pagePath)).href);
        const figures = await measureBatch(page, context, files, {slowdown: Number(slowdown)});
        console.log(`run ${run}: longest task ${figures.longestTaskMs} ms (${figures.tasksOver100Ms} over 100 ms), ` +
                    `progress line still at most ${figures.longestStillMs} ms (${figures.progressChanges} changes), ` +
                    `batch ${figures.totalMs} ms; the browser's task handing the files over ` +
                    `${figures.choosingTaskMs} ms`);
        await context.close();
    }
} finally {
    await browser.close();
    fs.rmSync(folder, {recursive: true, force: true});
}
