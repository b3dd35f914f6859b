// The page, used in headless Chromium as a person uses it: files chosen and
// dropped, switches and IDs changed with the mouse and with the keyboard
// alone, results downloaded one by one and all at once. What it downloads
// and what it shows are compared with what the native tool writes and
// prints for the same files, byte for byte.
//
//   TORVIK_EXE=build/torvik TORVIK_WEB_PAGE=build-web/torvik-web-X.Y.Z.html \
//   TORVIK_WEB_INPUTS=build/web/tests/torvik_web_inputs node --test page.test.mjs
//
// TORVIK_CHROMIUM names the browser where it is not on the PATH as
// chromium; TORVIK_WEB_OUTPUT is the folder that keeps the screenshots
// (without it they go with the test's temporary folder). Every test fails
// on any request that the page makes for anything but itself, and on any
// error that its scripts raise.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';
import {pathToFileURL} from 'node:url';

import {chromium, errors} from 'playwright-core';

import {measureBatch} from './responsiveness.mjs';

function required(name, what) {
    if (!process.env[name]) {
        throw new Error(`${name} must name ${what}`);
    }
    return path.resolve(process.env[name]);
}

const TOOL = required('TORVIK_EXE', 'the native tool');
const PAGE = required('TORVIK_WEB_PAGE', 'the page built by emscripten');
const MAKER = required('TORVIK_WEB_INPUTS', 'the maker of the input files, torvik_web_inputs');
const WORK = fs.mkdtempSync(path.join(os.tmpdir(), 'torvik-web-'));
const OUTPUT = process.env.TORVIK_WEB_OUTPUT || WORK;
const INPUTS = path.join(WORK, 'inputs');
const SWITCHES = ['c', 'e', 'f', 'd'];

// The tool's texts, written out here apart from the tool's own table.
const TEXTS = {
    tooLarge: 'エラー : 入力ファイルのサイズが大きすぎるので、圧縮はできません。',
    notFrbm: 'エラー : 入力ファイルが、FRBM 形式ではありません。',
    notNolt: 'エラー : 入力ファイルは、NOLT 用ファイルではありません。',
    invalidId: 'エラー : 指定 ID の値が異常です。',
    sizeWarning: '警告 : 展開したサイズが、ヘッダーに記録されたサイズと一致しません。',
    paragraphsWarning: '警告 : ヘッダーに記録されたパラグラフ数が、ファイルの長さと一致しません。',
    success: '成功しました。',
};

/// The browser: TORVIK_CHROMIUM, or the first of Chromium's names on the PATH.
function chromiumPath() {
    if (process.env.TORVIK_CHROMIUM) {
        return process.env.TORVIK_CHROMIUM;
    }
    for (const name of ['chromium', 'chromium-browser', 'google-chrome', 'google-chrome-stable']) {
        for (const folder of (process.env.PATH || '').split(path.delimiter)) {
            const candidate = path.join(folder, name);
            if (folder && fs.existsSync(candidate)) {
                return candidate;
            }
        }
    }
    throw new Error('no Chromium on the PATH: install it or name it in TORVIK_CHROMIUM');
}

let browser;
let server;
let serverUrl;
const served = [];  // every path that the plain-file server was asked for

before(async () => {
    const made = spawnSync(MAKER, [INPUTS], {encoding: 'utf8'});
    assert.equal(made.status, 0, made.stderr);
    browser = await chromium.launch({
        executablePath: chromiumPath(),
        // Nothing of Chromium's own may reach the network either.
        args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
               '--no-first-run', '--no-default-browser-check', '--disable-default-apps',
               '--disable-domain-reliability', '--disable-client-side-phishing-detection',
               '--metrics-recording-only', '--disable-breakpad',
               ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
    });
    // The page served as a plain file, as any static server would.
    server = http.createServer((request, response) => {
        served.push(request.url);
        if (request.url === '/torvik.html') {
            response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
            response.end(fs.readFileSync(PAGE));
        } else {
            response.writeHead(404);
            response.end();
        }
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    serverUrl = `http://127.0.0.1:${server.address().port}/torvik.html`;
});

after(async () => {
    await browser?.close();
    server?.close();
    fs.rmSync(WORK, {recursive: true, force: true});
});

/// A fresh page at `url` (file:// by default). It records every request
/// made for it and every error of its scripts; `done()` asserts that there
/// were none but for the page itself and the blobs it made.
async function openPage(t, {url = pathToFileURL(PAGE).href, viewport = {width: 1000, height: 900}} = {}) {
    const context = await browser.newContext({acceptDownloads: true, viewport});
    const requests = [];
    const errors = [];
    context.on('request', (request) => requests.push(request.url()));
    const page = await context.newPage();
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('console', (message) => {
        if (message.type() === 'error') {
            errors.push(message.text());
        }
    });
    page.on('worker', (worker) => worker.on('console', (message) => {
        if (message.type() === 'error') {
            errors.push(message.text());
        }
    }));
    await page.goto(url);
    t.after(() => context.close());
    const origin = new URL(url).protocol === 'file:' ? 'null' : new URL(url).origin;
    const done = () => {
        const foreign = requests.filter((request) => request !== url && !request.startsWith(`blob:${origin}/`));
        assert.deepEqual(foreign, [], 'requests for anything but the page itself');
        assert.deepEqual(errors, [], 'errors on the page');
    };
    return {page, context, requests, done};
}

/// Copies of input files under other names, in a folder of their own.
function copies(names) {
    const folder = fs.mkdtempSync(path.join(WORK, 'named-'));
    return Object.entries(names).map(([name, source]) => {
        const target = path.join(folder, name);
        fs.copyFileSync(path.join(INPUTS, source), target);
        return target;
    });
}

const decoder = new TextDecoder('shift_jis', {fatal: true});

/// The native tool on `input` with `switchText` (the letter and its ID
/// text) and the options before it: its output file and its texts, without
/// the progress counter (each count ends in a carriage return), which the
/// page does not show.
function runTool(switchText, input, options = []) {
    const output = path.join(WORK, 'native.out');
    fs.rmSync(output, {force: true});
    const run = spawnSync(TOOL, [...options, switchText, input, output]);
    return {
        status: run.status,
        stdout: decoder.decode(run.stdout).replace(/[ 0-9]{12}\r/g, ''),
        stderr: decoder.decode(run.stderr),
        bytes: run.status === 0 && fs.existsSync(output) ? fs.readFileSync(output) : null,
    };
}

function runList(input) {
    const run = spawnSync(TOOL, ['l', input]);
    return {status: run.status, stdout: decoder.decode(run.stdout), stderr: decoder.decode(run.stderr)};
}

/// The lines shown in `container`, each {stream, ja, en}.
async function shownLines(container) {
    return container.locator('p').evaluateAll((paragraphs) => paragraphs.map((paragraph) => ({
        stream: paragraph.className,
        ja: paragraph.querySelector('[lang=ja]').textContent,
        en: paragraph.querySelector('.reading').textContent,
    })));
}

/// The lines as the tool prints them on its two streams: standard output
/// as written, and each message on standard error between line feeds.
function asStreams(lines) {
    for (const line of lines) {
        assert.ok(line.en.length > 0, `no English reading for ${line.ja}`);
    }
    return {
        stdout: lines.filter((line) => line.stream === 'out').map((line) => line.ja + '\n').join(''),
        stderr: lines.filter((line) => line.stream === 'err').map((line) => '\n' + line.ja + '\n').join(''),
    };
}

/// The list's entry for the file chosen as `name` (with its folders, for
/// a file of a folder).
function item(page, name) {
    const exactly = new RegExp('^' + name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '$');
    return page.locator('.result').filter({has: page.locator('h3.name').filter({hasText: exactly})});
}

/// Opens an entry's texts, which are drawn only when asked for.
async function openTexts(entry) {
    const texts = entry.locator('details.texts');
    if (!(await texts.evaluate((details) => details.open))) {
        await texts.locator('summary').click();
    }
    await entry.locator('.outcome .said p').first().waitFor();
}

async function settled(entry) {
    await entry.locator('xpath=self::*[@data-state="done"]').waitFor();
}

/// What `act` (a click or a key press on a download control) downloads.
/// Headless Chromium now and then drops a download that a page begins a
/// moment after its previous one, though the link is whole and the click
/// reaches it (about one in two hundred in the corpus test); the same act
/// again delivers it. A control that downloads nothing fails every try.
async function downloaded(page, act) {
    const TRIES = 3;
    for (let tried = 1; ; tried++) {
        try {
            const [download] = await Promise.all([page.waitForEvent('download', {timeout: 10000}), act()]);
            return download;
        } catch (error) {
            if (tried === TRIES || !(error instanceof errors.TimeoutError)) {
                throw error;
            }
        }
    }
}

/// What the page shows and downloads for one entry, as it now stands.
async function result(page, entry) {
    await settled(entry);
    await openTexts(entry);
    const said = await shownLines(entry.locator('.outcome .said'));
    const button = entry.locator('button.download');
    if (!(await button.isEnabled())) {
        return {said, name: null, bytes: null};
    }
    const download = await downloaded(page, () => button.click());
    return {said, name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path())};
}

/// The name that a result of `input` by `switchLetter` is downloaded as.
function expectedName(input, switchLetter) {
    const base = path.basename(input).replaceAll('\\', '_');
    const dot = base.lastIndexOf('.');
    const stem = dot > 0 ? base.slice(0, dot) : base;
    if (switchLetter !== 'd') {
        return stem + '.nlt';
    }
    // The LZBM form, "BM" at bytes 8-9, expands to an FRBM file.
    return stem + (fs.readFileSync(input).subarray(8, 10).toString('latin1') === 'BM' ? '.frb' : '.bin');
}

/// Asserts that the page's result for `input` equals the tool's, and that
/// it downloads as `name`.
function assertSame(shown, input, switchText, options = [], name = expectedName(input, switchText[0])) {
    const native = runTool(switchText, input, options);
    const what = `${[...options, switchText].join(' ')} ${path.basename(input)}`;
    assert.deepEqual(asStreams(shown.said), {stdout: native.stdout, stderr: native.stderr}, `texts of ${what}`);
    if (native.status === 0) {
        assert.ok(shown.bytes, `no download for ${what}`);
        assert.ok(Buffer.compare(shown.bytes, native.bytes) === 0, `bytes of ${what}`);
        assert.equal(shown.name, name, `name of ${what}`);
    } else {
        assert.equal(shown.bytes, null, `a download after the refusal of ${what}`);
    }
    return native;
}

/// Sets a file's controls; the smallest file only where the switch
/// compresses, since an expansion has no such choice.
async function setSwitchAndId(entry, switchLetter, idText, best = false) {
    await entry.getByLabel(/^Switch/).selectOption(switchLetter);
    await entry.getByLabel(/^ID/).fill(idText);
    const smallest = entry.getByLabel(/^Smallest file/);
    if (switchLetter === 'd') {
        assert.ok(await smallest.isDisabled(), 'the smallest file can be chosen for an expansion');
    } else {
        await smallest.setChecked(best);
    }
}

test('every input in every switch gives the tool\'s bytes and texts, with several files chosen at once',
    {timeout: 900000}, async (t) => {
        const {page, done} = await openPage(t);
        const inputs = fs.readdirSync(INPUTS).sort().map((name) => path.join(INPUTS, name));
        await page.locator('#choose').setInputFiles(inputs);
        // The rows are drawn a frame's share at a time.
        await page.locator('#progress').filter({hasText: /^Done:/}).waitFor({timeout: 120000});
        assert.equal(await page.locator('.result').count(), inputs.length);
        for (const input of inputs) {
            const entry = item(page, path.basename(input));
            // First as the page chose: d for a NOLT file, e for anything
            // else, ID 0, and for a NOLT file what its listing shows.
            const nolt = fs.readFileSync(input).subarray(0, 4).toString('latin1') === 'FRLZ';
            const defaults = await result(page, entry);
            assert.equal(await entry.getByLabel(/^Switch/).inputValue(), nolt ? 'd' : 'e');
            assertSame(defaults, input, nolt ? 'd0' : 'e0');
            const listing = entry.locator('.listing');
            assert.equal(await listing.isVisible(), nolt, `listing of ${input}`);
            if (nolt) {
                const listed = runList(input);
                assert.deepEqual(asStreams(await shownLines(listing.locator('.said'))),
                    {stdout: listed.stdout, stderr: listed.stderr}, `listing of ${input}`);
            }
            for (const switchLetter of SWITCHES) {
                for (const idText of ['', '7', '65535']) {
                    await setSwitchAndId(entry, switchLetter, idText);
                    assertSame(await result(page, entry), input, switchLetter + idText);
                }
            }
            // The smallest file, as --best makes it.
            for (const switchLetter of ['c', 'e', 'f']) {
                await setSwitchAndId(entry, switchLetter, '7', true);
                assertSame(await result(page, entry), input, switchLetter + '7', ['--best']);
            }
        }
        done();
    });

test('the refusals and the size warning in the tool\'s own texts', {timeout: 120000}, async (t) => {
    const {page, done} = await openPage(t);
    const cases = [
        // [input, switch, ID text, the text that the page shows]
        ['english-4KiB.bin', 'c', '0', TEXTS.notFrbm],
        ['short-frbm.bin', 'c', '0', TEXTS.notFrbm],
        ['english-4KiB.bin', 'd', '0', TEXTS.notNolt],
        ['not-nolt.bin', 'd', '0', TEXTS.notNolt],
        ['cut-short.nlt', 'd', '0', TEXTS.notNolt],
        ['cut-short-lzbm.nlt', 'd', '0', TEXTS.notNolt],
        ['too-large.bin', 'e', '0', TEXTS.tooLarge],
        ['too-large.bin', 'f', '0', TEXTS.tooLarge],
        ['too-large.frb', 'c', '0', TEXTS.tooLarge],
        // The ID is judged first, as the tool judges it.
        ['too-large.bin', 'e', '65536', TEXTS.invalidId],
        ['english-4KiB.bin', 'f', '-1', TEXTS.invalidId],
        ['english-4KiB.bin', 'f', '+5', TEXTS.invalidId],
        ['english-4KiB.bin', 'f', '1.5', TEXTS.invalidId],
        ['english-4KiB.bin', 'f', ' 7', TEXTS.invalidId],
        ['english-4KiB.bin', 'f', 'x', TEXTS.invalidId],
        ['english-4KiB.bin', 'f', '\uFF11\uFF12\uFF0B', TEXTS.invalidId],
        ['english-4KiB.bin', 'f', '99999999999999999999', TEXTS.invalidId],
        ['english-4KiB.nlt', 'd', '70000', TEXTS.invalidId],
        // Accepted: leading zeros, and the largest ID.
        ['english-4KiB.bin', 'f', '00007', TEXTS.success],
        ['english-4KiB.frb', 'c', '65535', TEXTS.success],
        // Full-width digits, as a Japanese input method types them, are
        // read as the digits on the page: the tool is given '12'.
        ['english-4KiB.bin', 'f', '\uFF11\uFF12', TEXTS.success, '12'],
        ['english-4KiB.frb', 'e', '6\uFF15535', TEXTS.success, '65535'],
        ['english-4KiB.frb', 'e', '\uFF16\uFF15\uFF15\uFF13\uFF16', TEXTS.invalidId, '65536'],
        ['size-mismatch.nlt', 'd', '0', TEXTS.sizeWarning],
        ['cut-stream.nlt', 'd', '0', TEXTS.sizeWarning],
    ];
    const names = [...new Set(cases.map(([input]) => input))];
    await page.locator('#choose').setInputFiles(names.map((name) => path.join(INPUTS, name)));
    for (const [name, switchLetter, idText, text, toolIdText = idText] of cases) {
        const entry = item(page, name);
        await settled(entry);
        await setSwitchAndId(entry, switchLetter, idText);
        const shown = await result(page, entry);
        assert.ok(shown.said.some((line) => line.ja === text), `${switchLetter}${idText} ${name}: ${text}`);
        assertSame(shown, path.join(INPUTS, name), switchLetter + toolIdText);
        // A refused ID marks its field, and the field names its error.
        const field = entry.getByLabel(/^ID/);
        if (text === TEXTS.invalidId) {
            assert.equal(await field.getAttribute('aria-invalid'), 'true', `${idText} is not marked invalid`);
            const error = page.locator('#' + await field.getAttribute('aria-describedby'));
            assert.ok((await error.textContent()).includes(TEXTS.invalidId), `${idText}: the error is not told`);
            assert.ok(await error.isVisible());
        } else {
            assert.equal(await field.getAttribute('aria-invalid'), null, `${idText} is marked invalid`);
        }
    }
    // The listing's warning, for paragraphs that disagree with the file.
    const listed = await shownLines(item(page, 'cut-stream.nlt').locator('.listing .said'));
    assert.equal(listed.at(-1).ja, TEXTS.paragraphsWarning);
    assert.equal(listed.at(-1).stream, 'err');
    done();
});

test('files dropped on the page are converted as chosen ones are', {timeout: 60000}, async (t) => {
    const {page, done} = await openPage(t);
    const names = ['tiles-4KiB.frb', 'english-4KiB-frbm.nlt', 'empty.bin'];
    const files = names.map((name) => ({name, bytes: [...fs.readFileSync(path.join(INPUTS, name))]}));
    const transfer = await page.evaluateHandle((dropped) => {
        const data = new DataTransfer();
        for (const {name, bytes} of dropped) {
            data.items.add(new File([new Uint8Array(bytes)], name));
        }
        return data;
    }, files);
    const zone = page.locator('#drop-zone');
    await zone.dispatchEvent('dragenter', {dataTransfer: transfer});
    await zone.dispatchEvent('dragover', {dataTransfer: transfer});
    assert.ok(await page.evaluate(() => document.body.classList.contains('dragging')), 'no sign of the drag');
    await zone.dispatchEvent('drop', {dataTransfer: transfer});
    await page.locator('#progress').filter({hasText: /^Done:/}).waitFor();
    assert.equal(await page.locator('.result').count(), names.length);
    for (const name of names) {
        const input = path.join(INPUTS, name);
        const switchLetter = name.endsWith('.nlt') ? 'd' : 'e';
        assertSame(await result(page, item(page, name)), input, switchLetter + '0');
    }
    assert.ok(!(await page.evaluate(() => document.body.classList.contains('dragging'))));
    done();
});

/// Asserts that Windows can extract every one of `names` (paths in a zip,
/// with "/" between folders) under its own name.
function assertWindowsNames(names) {
    for (const name of names) {
        for (const part of name.split('/')) {
            assert.doesNotMatch(part, /[<>:"\\|?*\u0000-\u001F]|[. ]$|^$/, `${name} in a zip`);
            assert.doesNotMatch(part, /^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\.|$)/i, `${name} in a zip`);
        }
    }
}

/// The entries of a zip file: its names, in order, and each one's bytes.
function unzipped(file) {
    // In a UTF-8 locale unzip gives the names as the archive holds them.
    const env = {...process.env, LC_ALL: 'C.UTF-8'};
    const listing = spawnSync('unzip', ['-Z1', file], {encoding: 'utf8', env});
    assert.equal(listing.status, 0, listing.stderr);
    const names = listing.stdout.split('\n').filter((name) => name !== '');
    const test = spawnSync('unzip', ['-tq', file], {encoding: 'utf8', env});
    assert.equal(test.status, 0, test.stdout + test.stderr);
    return names.map((name) => ({name, bytes: spawnSync('unzip', ['-p', file, name], {env}).stdout}));
}

test('results download under the names of their inputs, one by one and all at once', {timeout: 120000},
    async (t) => {
        const {page, done} = await openPage(t);
        const cases = [
            // [the name chosen, its bytes, the switch, the name of the result]
            ['map.frb', 'tiles-4KiB.frb', 'e', 'map.nlt'],
            ['map.txt', 'english-4KiB.bin', 'e', 'map.nlt'],
            ['title.nlt', 'english-4KiB-frbm.nlt', 'd', 'title.frb'],
            ['font.nlt', 'english-4KiB.nlt', 'd', 'font.bin'],
            ['two.dots.nlt', 'runs-4KiB.nlt', 'd', 'two.dots.bin'],
            ['noext', 'random-4KiB.bin', 'f', 'noext.nlt'],
            ['マップ.bin', 'tiles-4KiB.bin', 'f', 'マップ.nlt'],
            ['back\\slash.bin', 'tiles-4KiB.bin', 'f', 'back_slash.nlt'],
            // What Windows cannot have in a name becomes "_", downloaded
            // alone as in the zip, and a device's name is not left as one.
            ['x:y?.bin', 'tiles-4KiB.bin', 'f', 'x_y_.nlt'],
            ['a<b>|"c*.txt', 'english-4KiB.bin', 'e', 'a_b___c_.nlt'],
            ['tab\there.bin', 'runs-4KiB.bin', 'e', 'tab_here.nlt'],
            ['con.bin', 'zeros-4KiB.bin', 'e', '_con.nlt'],
            ['refused.bin', 'english-4KiB.bin', 'c', null],
        ];
        const files = copies(Object.fromEntries(cases.map(([name, source]) => [name, source])));
        await page.locator('#choose').setInputFiles(files);
        const results = [];
        for (const [index, [name, , switchLetter, expected]] of cases.entries()) {
            const entry = item(page, name);
            await settled(entry);
            await setSwitchAndId(entry, switchLetter, '5');
            const shown = await result(page, entry);
            assert.equal(shown.name, expected, name);
            if (expected) {
                assert.equal(await entry.locator('button.download').textContent(), `Download ${expected}`);
                assertSame(shown, files[index], switchLetter + '5', [], expected);
                results.push(shown);
            }
        }
        // All at once: the same bytes, in the list's order, each name once.
        const download = await downloaded(page, () => page.locator('#download-all').click());
        assert.equal(download.suggestedFilename(), 'torvik-results.zip');
        const archive = path.join(WORK, 'all.zip');
        await download.saveAs(archive);
        const entries = unzipped(archive);
        assert.deepEqual(entries.map((entry) => entry.name),
            ['map.nlt', 'map (2).nlt', 'title.frb', 'font.bin', 'two.dots.bin', 'noext.nlt', 'マップ.nlt',
             'back_slash.nlt', 'x_y_.nlt', 'a_b___c_.nlt', 'tab_here.nlt', '_con.nlt']);
        assertWindowsNames(entries.map((entry) => entry.name));
        for (const [index, entry] of entries.entries()) {
            assert.ok(Buffer.compare(entry.bytes, results[index].bytes) === 0, entry.name);
        }
        done();
    });

test('a large batch: many files at once, converted off the page\'s thread with a progress line',
    {timeout: 300000}, async (t) => {
        const {page, done} = await openPage(t);
        const sources = fs.readdirSync(INPUTS).filter((name) => name.endsWith('64KiB.bin') || name.endsWith('.frb'));
        const names = {};
        for (let copy = 1; Object.keys(names).length < 200; copy++) {
            for (const source of sources) {
                names[`${copy}-${source}`] = source;
            }
        }
        const files = copies(names);
        await page.locator('#choose').setInputFiles(files);
        // The page is still answering while the worker has the batch.
        assert.match(await page.locator('#progress').textContent(), /^Converting: \d+ of \d+ done/);
        assert.equal(page.workers().length, 1);
        await page.locator('#progress').filter({hasText: /^Done:/}).waitFor({timeout: 240000});
        const refused = files.filter((file) => runTool('e0', file).status !== 0).length;
        assert.equal(await page.locator('#progress').textContent(),
            `Done: ${files.length - refused} of ${files.length} files converted, ${refused} refused.`);
        // A sample of the results, from the start, the middle and the end.
        for (const file of [files[0], files[Math.floor(files.length / 2)], files.at(-1)]) {
            assertSame(await result(page, item(page, path.basename(file))), file, 'e0');
        }
        const download = await downloaded(page, () => page.locator('#download-all').click());
        const archive = path.join(WORK, 'batch.zip');
        await download.saveAs(archive);
        assert.equal(unzipped(archive).length, files.length - refused);
        done();
    });

/// Drops the files and folders at `paths` on the page, as a file manager
/// does: through the browser's own drag and drop, so that a folder comes as
/// one.
async function dropPaths(page, context, paths) {
    const session = await context.newCDPSession(page);
    const data = {items: [], files: paths, dragOperationsMask: 1};
    for (const type of ['dragEnter', 'dragOver', 'drop']) {
        await session.send('Input.dispatchDragEvent', {type, x: 200, y: 200, data});
    }
    await session.detach();
}

/// A folder of files from the inputs, `tree` naming each one's path within
/// it; gives the folder's path.
function folderOf(tree) {
    const folder = fs.mkdtempSync(path.join(WORK, 'tree-'));
    for (const [name, source] of Object.entries(tree)) {
        fs.mkdirSync(path.dirname(path.join(folder, name)), {recursive: true});
        fs.copyFileSync(path.join(INPUTS, source), path.join(folder, name));
    }
    return folder;
}

/// The zip that "Download all" gives now.
async function downloadedZip(page, name) {
    const download = await downloaded(page, () => page.locator('#download-all').click());
    const archive = path.join(WORK, name);
    await download.saveAs(archive);
    return unzipped(archive);
}

test('a file chosen again takes the place of the one of its name, keeping its switch, ID and smallest file',
    {timeout: 60000}, async (t) => {
        const {page, done} = await openPage(t);
        const [before, other] = copies({'tiles.bin': 'tiles-4KiB.bin', 'other.bin': 'english-4KiB.bin'});
        await page.locator('#choose').setInputFiles([before, other]);
        const entry = item(page, 'tiles.bin');
        await settled(entry);
        await setSwitchAndId(entry, 'f', '5', true);
        assertSame(await result(page, entry), before, 'f5', ['--best']);
        // Edited since, and chosen again: one entry, in its place, with
        // the new file's result and nothing of the old one's.
        const [edited] = copies({'tiles.bin': 'runs-4KiB.bin'});
        await page.locator('#choose').setInputFiles([edited]);
        assert.equal(await page.locator('.result').count(), 2);
        assert.deepEqual(await page.locator('h3.name').allTextContents(), ['tiles.bin', 'other.bin']);
        assert.equal(await entry.getByLabel(/^Switch/).inputValue(), 'f');
        assert.equal(await entry.getByLabel(/^ID/).inputValue(), '5');
        assert.ok(await entry.getByLabel(/^Smallest file/).isChecked());
        const shown = await result(page, entry);
        assertSame(shown, edited, 'f5', ['--best']);
        // Dropped again, the same.
        const [dropped] = copies({'tiles.bin': 'zeros-4KiB.bin'});
        // Its result is another size: the row shows it once it is made.
        const size = entry.locator('.output-size');
        const sizeBefore = await size.textContent();
        await dropPaths(page, page.context(), [dropped]);
        await size.filter({hasNotText: sizeBefore}).waitFor();
        assert.equal(await page.locator('.result').count(), 2);
        const again = await result(page, entry);
        assertSame(again, dropped, 'f5', ['--best']);
        const entries = await downloadedZip(page, 'again.zip');
        assert.deepEqual(entries.map((zipped) => zipped.name), ['tiles.nlt', 'other.nlt']);
        assert.ok(Buffer.compare(entries[0].bytes, again.bytes) === 0, 'the zip holds an old tiles.nlt');
        done();
    });

test('a folder dropped or chosen: its files under their paths, the zip keeping its folders', {timeout: 120000},
    async (t) => {
        const tree = {
            'art/map.bin': 'tiles-4KiB.bin',
            'levels/map.bin': 'english-4KiB.bin',
            'levels/deep/x:y?.frb': 'tiles-4KiB.frb',
            'levels/odd.: name./title.nlt': 'english-4KiB-frbm.nlt',
            'big.bin': 'too-large.bin',
        };
        const folder = folderOf(tree);
        const top = path.basename(folder);
        // The paths, in the order of their names in each folder.
        const order = ['art/map.bin', 'big.bin', 'levels/deep/x:y?.frb', 'levels/map.bin', 'levels/odd.: name./title.nlt'];
        const wanted = {
            'art/map.bin': 'art/map.nlt', 'levels/map.bin': 'levels/map.nlt',
            'levels/deep/x:y?.frb': 'levels/deep/x_y_.nlt', 'levels/odd.: name./title.nlt': 'levels/odd._ name_/title.frb',
        };
        const loose = copies({'map.bin': 'runs-4KiB.bin'})[0];
        // A folder dropped on the page served over http, where every
        // browser reads it alike, and chosen on the page opened from a file.
        for (const how of ['dropped', 'chosen']) {
            const {page, context, done} = await openPage(t, how === 'dropped' ? {url: serverUrl} : {});
            if (how === 'dropped') {
                await dropPaths(page, context, [folder, loose]);
            } else {
                await page.locator('#choose-directory').setInputFiles(folder);
                await page.locator('#choose').setInputFiles([loose]);
            }
            await page.locator('#progress').filter({hasText: /^Done: 5 of 6 files/}).waitFor();
            // Each heading tells the two map.bin apart.
            assert.deepEqual(await page.locator('h3.name').allTextContents(),
                [...order.map((name) => `${top}/${name}`), 'map.bin'], how);
            const results = {};
            for (const name of order) {
                const input = path.join(folder, name);
                const nolt = name.endsWith('.nlt');
                const shown = await result(page, item(page, `${top}/${name}`));
                // Downloaded alone, a file has its own name, as ever.
                assertSame(shown, input, nolt ? 'd0' : 'e0', [], wanted[name] && wanted[name].split('/').at(-1));
                results[name] = shown;
            }
            // Chosen again, the folder's files take the places of their own.
            if (how === 'chosen') {
                await page.locator('#choose-directory').setInputFiles(folder);
                await page.locator('#progress').filter({hasText: /^Done: 5 of 6 files/}).waitFor();
                assert.equal(await page.locator('.result').count(), 6);
            }
            const entries = await downloadedZip(page, `${how}.zip`);
            assert.deepEqual(entries.map((zipped) => zipped.name),
                [...order.filter((name) => wanted[name]).map((name) => `${top}/${wanted[name]}`), 'map.nlt'], how);
            assertWindowsNames(entries.map((zipped) => zipped.name));
            for (const zipped of entries.slice(0, -1)) {
                const name = order.find((one) => `${top}/${wanted[one]}` === zipped.name);
                assert.ok(Buffer.compare(zipped.bytes, results[name].bytes) === 0, zipped.name);
            }
            done();
        }
        // Dropped on the page opened from a file, which Chromium reads
        // through another interface.
        const plain = folderOf({'art/map.bin': 'tiles-4KiB.bin', 'levels/map.bin': 'english-4KiB.bin'});
        const {page, context, done} = await openPage(t);
        await dropPaths(page, context, [plain]);
        await page.locator('#progress').filter({hasText: /^Done: 2 of 2 files/}).waitFor();
        const plainTop = path.basename(plain);
        assert.deepEqual(await page.locator('h3.name').allTextContents(),
            [`${plainTop}/art/map.bin`, `${plainTop}/levels/map.bin`]);
        const entries = await downloadedZip(page, 'plain.zip');
        assert.deepEqual(entries.map((zipped) => zipped.name), [`${plainTop}/art/map.nlt`, `${plainTop}/levels/map.nlt`]);
        for (const [index, name] of ['art/map.bin', 'levels/map.bin'].entries()) {
            assert.ok(Buffer.compare(entries[index].bytes, runTool('e0', path.join(plain, name)).bytes) === 0, name);
        }
        done();
    });

test('2,000 files with the CPU slowed six times: the page\'s thread is never held long, the progress line moves',
    {timeout: 900000}, async (t) => {
        const {page, context, done} = await openPage(t);
        const sources = fs.readdirSync(INPUTS).filter((name) => fs.statSync(path.join(INPUTS, name)).size < 5000).sort();
        const names = {};
        for (let index = 0; Object.keys(names).length < 2000; index++) {
            names[`${Math.floor(index / sources.length) + 1}-${sources[index % sources.length]}`] =
                sources[index % sources.length];
        }
        const files = copies(names);
        const figures = await measureBatch(page, context, files, {slowdown: 6});
        t.diagnostic(JSON.stringify(figures));
        // The goals are 100 ms and half a second; the margin is wide, since
        // a loaded machine slows everything.
        assert.ok(figures.longestTaskMs < 500, `a task of ${figures.longestTaskMs} ms held the page`);
        assert.ok(figures.longestStillMs < 2500, `the progress line stood still for ${figures.longestStillMs} ms`);
        assert.match(await page.locator('#progress').textContent(), /^Done: \d+ of 2000 files converted/);
        // A file at the end of the list is as it should be.
        const last = files.at(-1);
        const nolt = fs.readFileSync(last).subarray(0, 4).toString('latin1') === 'FRLZ';
        assertSame(await result(page, item(page, path.basename(last))), last, nolt ? 'd0' : 'e0');
        done();
    });

test('the live region speaks once a burst of work is over, naming the files refused and why', {timeout: 120000},
    async (t) => {
        const {page, done} = await openPage(t);
        await page.evaluate(() => {
            window.spoken = [];
            const region = document.getElementById('announce');
            new MutationObserver(() => window.spoken.push(region.textContent))
                .observe(region, {childList: true, characterData: true, subtree: true});
        });
        const spoken = () => page.evaluate(() => window.spoken.splice(0));
        const region = page.locator('#announce');
        assert.equal(await region.getAttribute('role'), 'status');
        const files = copies({'big.bin': 'too-large.bin', 'ok.bin': 'tiles-4KiB.bin', 'notes.nlt': 'cut-short.nlt',
                              'font.nlt': 'english-4KiB.nlt'});
        await page.locator('#choose').setInputFiles(files);
        const batch = 'Done: 2 of 4 files converted, 2 refused. Refused: big.bin, Error: the input file is too ' +
            'large to compress (it holds more than 65,536 bytes).; notes.nlt, Error: the input file is not a file ' +
            'for NOLT.';
        await region.filter({hasText: batch}).waitFor();
        // Once for the batch, not for each file.
        assert.deepEqual(await spoken(), [batch]);
        // An ID typed key by key: the region speaks once, of the last.
        const entry = item(page, 'ok.bin');
        const field = entry.getByLabel(/^ID/);
        await field.click();
        await field.press('Control+A');
        await field.pressSequentially('123', {delay: 30});
        const typed = /^ok\.bin: done, 4,096 bytes \u2192 [\d,]+ bytes, ratio \d+%\.$/;
        await region.filter({hasText: typed}).waitFor();
        await page.waitForTimeout(600);
        const afterTyping = await spoken();
        assert.equal(afterTyping.length, 1, afterTyping.join(' | '));
        assert.match(afterTyping[0], typed);
        // The ratio spoken is the tool's own, as its last statistics line gives it.
        const native = runTool('e123', files[1]);
        assert.ok(afterTyping[0].endsWith(`ratio ${native.stdout.match(/圧縮比 : (\d+)%/)[1]}%.`), afterTyping[0]);
        // A refused ID: which file, and why.
        await field.press('Control+A');
        await field.pressSequentially('7x');
        await region.filter({hasText: 'ok.bin: refused. Error: the value of the given ID is invalid.'}).waitFor();
        // Clearing the list, and undoing it, are told too.
        await page.locator('#clear').click();
        assert.equal(await region.textContent(), 'The list is cleared: 4 files. Undo brings it back.');
        await page.locator('#undo').click();
        assert.equal(await region.textContent(), 'The list is back: 4 files.');
        assert.equal(await page.locator('.result').count(), 4);
        done();
    });

test('clearing the list is undone by one click, even in the middle of a batch', {timeout: 120000}, async (t) => {
    const {page, done} = await openPage(t);
    const names = {};
    for (let copy = 1; copy <= 40; copy++) {
        names[`${copy}-tiles.bin`] = 'tiles-64KiB.bin';
    }
    const files = copies(names);
    await page.locator('#choose').setInputFiles(files);
    // "Clear the list" is not beside "Download all".
    const gap = await page.evaluate(() => {
        const all = document.getElementById('download-all').getBoundingClientRect();
        const clear = document.getElementById('clear').getBoundingClientRect();
        return Math.max(clear.top - all.bottom, all.top - clear.bottom);
    });
    assert.ok(gap > 40, `Clear the list is ${gap} px from Download all`);
    await page.locator('#clear').click();
    assert.equal(await page.locator('.result').count(), 0);
    await page.locator('#undo').click();
    await page.locator('#progress').filter({hasText: /^Done: 40 of 40 files converted\./}).waitFor({timeout: 90000});
    assert.equal(await page.locator('.result[data-state=done]').count(), 40);
    assertSame(await result(page, item(page, '40-tiles.bin')), files.at(-1), 'e0');
    const entries = await downloadedZip(page, 'undone.zip');
    assert.equal(entries.length, 40);
    done();
});

test('the keyboard alone reaches and works every control, and each has a name', {timeout: 60000}, async (t) => {
    const {page, context, done} = await openPage(t);
    const focused = () => page.evaluate(() => {
        const element = document.activeElement;
        return element ? element.id || element.className || element.tagName : null;
    });
    /// Presses Tab until `wanted` has the focus, as a person would.
    const tabTo = async (wanted, key = 'Tab') => {
        for (let presses = 0; presses < 30; presses++) {
            await page.keyboard.press(key);
            if (await page.evaluate((selector) => document.activeElement?.matches(selector), wanted)) {
                return;
            }
        }
        assert.fail(`${wanted} is never reached by ${key}; last focus: ${await focused()}`);
    };
    const input = path.join(INPUTS, 'english-4KiB.frb');
    await tabTo('#choose-files');
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.keyboard.press('Space')]);
    await chooser.setFiles([input]);
    const entry = item(page, 'english-4KiB.frb');
    await settled(entry);
    // e by default; two steps down is d, one back up is f.
    await tabTo('.result select');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowUp');
    assert.equal(await entry.getByLabel(/^Switch/).inputValue(), 'f');
    await tabTo('.result input.id');
    await page.keyboard.press('Control+A');
    await page.keyboard.type('12');
    await tabTo('.result input.best');
    await page.keyboard.press('Space');
    assert.ok(await entry.getByLabel(/^Smallest file/).isChecked());
    // As a person waits for the new result before downloading it.
    await settled(entry);
    await tabTo('.result button.download');
    const download = await downloaded(page, () => page.keyboard.press('Enter'));
    // The texts open from the keyboard too.
    await tabTo('.result summary');
    await page.keyboard.press('Enter');
    await entry.locator('.outcome .said p').first().waitFor();
    assertSame({said: await shownLines(entry.locator('.outcome .said')), name: download.suggestedFilename(),
                bytes: fs.readFileSync(await download.path())}, input, 'f12', ['--best']);
    await tabTo('#download-all', 'Shift+Tab');
    const archive = await downloaded(page, () => page.keyboard.press('Enter'));
    assert.equal(archive.suggestedFilename(), 'torvik-results.zip');
    await tabTo('#clear');
    await page.keyboard.press('Enter');
    assert.equal(await page.locator('.result').count(), 0);
    // One press too many is undone by the next: the focus is on Undo.
    await page.keyboard.press('Enter');
    assert.equal(await page.locator('.result').count(), 1);
    await settled(entry);
    assert.equal(await focused(), 'clear');
    await page.keyboard.press('Enter');
    assert.equal(await page.locator('.result').count(), 0);

    // Every control, as the browser's accessibility tree names it.
    await page.locator('#choose').setInputFiles([input, path.join(INPUTS, 'english-4KiB.nlt')]);
    await settled(item(page, 'english-4KiB.nlt'));
    const session = await context.newCDPSession(page);
    const {nodes} = await session.send('Accessibility.getFullAXTree');
    const controls = nodes.filter((node) => ['button', 'link', 'combobox', 'textbox', 'checkbox']
        .includes(node.role?.value) && !node.ignored);
    for (const control of controls) {
        assert.ok(control.name?.value?.trim(), `a ${control.role.value} without a name`);
    }
    // Each file's controls say which file they belong to.
    const names = new Set(controls.map((control) => `${control.role.value}: ${control.name.value}`));
    for (const wanted of ['button: Choose files\u2026', 'button: Choose a folder\u2026',
                          'button: Download all (.zip)', 'button: Clear the list',
                          'combobox: Switch for english-4KiB.frb', 'textbox: ID for english-4KiB.frb',
                          'checkbox: Smallest file for english-4KiB.frb',
                          'button: Download english-4KiB.nlt', 'combobox: Switch for english-4KiB.nlt',
                          'textbox: ID for english-4KiB.nlt', 'button: Download english-4KiB.bin']) {
        assert.ok(names.has(wanted), `${wanted} is not among ${[...names].join(', ')}`);
    }
    done();
});

/// Fails where a switch's box cuts off the text of any of its choices: the
/// text, measured in the box's font, with room for the box's arrow.
async function assertEveryChoiceFits(page) {
    const cut = await page.locator('.result select').evaluateAll((boxes) => boxes.flatMap((box) => {
        const context = document.createElement('canvas').getContext('2d');
        context.font = getComputedStyle(box).font;
        const arrow = 24;
        return [...box.options].filter((option) => context.measureText(option.text).width + arrow > box.clientWidth)
            .map((option) => `${option.text} in ${box.clientWidth} px`);
    }));
    assert.deepEqual(cut, [], 'a switch\'s box cuts off its choice');
}

test('the page reads at a phone\'s width, and brings the list into view', {timeout: 60000}, async (t) => {
    const {page, done} = await openPage(t, {viewport: {width: 375, height: 667}});
    // Clicking the drop area opens the chooser, as its buttons do.
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('.drop-hint').click()]);
    await chooser.setFiles(['english-4KiB-frbm.nlt', 'cut-stream.nlt', 'largest.frb',
                            'too-large.bin'].map((name) => path.join(INPUTS, name)));
    await page.locator('#progress').filter({hasText: /^Done:/}).waitFor();
    // Below the fold at first, the list is scrolled to, and its heading
    // has the focus.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'results-heading');
    const top = await page.locator('#results-heading').evaluate((heading) => heading.getBoundingClientRect().top);
    assert.ok(top >= 0 && top < 667 / 2, `the list's heading stands at ${top} px`);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
        'the page is wider than the phone');
    await assertEveryChoiceFits(page);
    await page.screenshot({path: path.join(OUTPUT, 'page-375px.png'), fullPage: true});
    done();
});

test('served as plain files over http, the page works and asks for nothing else', {timeout: 60000}, async (t) => {
    const {page, done} = await openPage(t, {url: serverUrl});
    const input = path.join(INPUTS, 'runs-4KiB.frb');
    await page.locator('#choose').setInputFiles([input]);
    const entry = item(page, 'runs-4KiB.frb');
    assertSame(await result(page, entry), input, 'e0');
    await setSwitchAndId(entry, 'c', '300');
    assertSame(await result(page, entry), input, 'c300');
    await assertEveryChoiceFits(page);
    await page.screenshot({path: path.join(OUTPUT, 'page.png'), fullPage: true});
    done();
    // The page's own policy refuses a request even from a script on it
    // (and says so on the console, which is why this comes last).
    const tried = await page.evaluate((url) => fetch(url).then(() => 'fetched', () => 'refused'),
        new URL('/elsewhere', serverUrl).href);
    assert.equal(tried, 'refused');
    assert.deepEqual([...new Set(served)], ['/torvik.html']);
});
