// The page: files chosen or dropped, alone or in folders, each shown as one
// compact row with its switch and ID, its result and a button to download
// it. The conversions run in a worker made from the script inlined in the
// page (worker.js and the compiled module), so that the page never fetches
// anything.
//
// The list is made for hundreds or thousands of files: a result that comes
// back only marks its row as changed, and the rows are drawn in the next
// frame, as many as a few milliseconds allow, so that no batch holds the
// page's thread for long; the texts of a file are drawn only when its row
// is opened, and the Blob of a download is made when it is asked for.
'use strict';

const worker = new Worker(URL.createObjectURL(
    new Blob([document.getElementById('worker-source').textContent], {type: 'text/javascript'})));
const template = document.getElementById('result-template');
const resultsSection = document.getElementById('results-section');
const resultsHeading = document.getElementById('results-heading');
const resultsList = document.getElementById('results');
const progress = document.getElementById('progress');
const announcer = document.getElementById('announce');
const downloadAll = document.getElementById('download-all');
const clearButton = document.getElementById('clear');
const undoLine = document.getElementById('undo-line');
const undoText = document.getElementById('undo-text');
const undoButton = document.getElementById('undo');
const chooser = document.getElementById('choose');
const folderChooser = document.getElementById('choose-directory');
const dropZone = document.getElementById('drop-zone');

// Every file on the list, by its entry number, in the list's order:
//   {id, file, path (its folders within what was chosen, '' for none),
//    key (the path and name that tell it apart), item (its row, once drawn),
//    job (the latest conversion asked for), state ('working' or 'done'),
//    result (the worker's last reply), output ({name, bytes, crc}) or null,
//    mode, idText, best (the controls' values), modeChosen (the user set
//    the switch)}
const entries = new Map();
const byKey = new Map();  // entry by key, lower case: a file chosen again finds its entry
let nextEntry = 1;
let waiting = 0;  // conversions asked for whose results have not come back
let cleared = null;  // {entries, byKey} of a list just cleared, until undone or replaced

const EXTENSIONS = {nolt: '.nlt', frbm: '.frb', data: '.bin'};
const FORMS = {LZDT: 'LZDT', LZBM: 'LZBM', FRBM: 'FRBM file', data: 'data'};

const NUMBERS = new Intl.NumberFormat('en-US');

function bytesText(count) {
    return NUMBERS.format(count) + (count === 1 ? ' byte' : ' bytes');
}

/// A name that every system can write, Windows among them: each character
/// that Windows refuses in a file or folder name, a slash or backslash
/// included (a Linux file may have one), becomes "_", and so do a trailing
/// dot or space, which Windows drops, and a leading dot of a name that
/// Windows keeps for a device (CON, NUL, COM1 ...) is preceded by one.
function safeName(name) {
    const safe = name.replace(/[<>:"/\\|?*\u0000-\u001F]/g, '_').replace(/[. ]$/, '_');
    return /^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\.|$)/i.test(safe) ? '_' + safe : safe;
}

/// The name of a result: the input's name with its last extension, if it
/// has one, replaced by that of what was made, in the characters that
/// safeName keeps. The same name serves a download alone and the zip.
function outputName(inputName, kind) {
    const dot = inputName.lastIndexOf('.');
    return safeName((dot > 0 ? inputName.slice(0, dot) : inputName) + EXTENSIONS[kind]);
}

/// The place of a result in the zip: the folders of its input, then its name.
function archivePath(entry) {
    const folders = entry.path ? entry.path.split('/').map(safeName) : [];
    return [...folders, entry.output.name].join('/');
}

/// An ID text as the tool reads it: full-width digits, which a Japanese
/// input method types, are the digits 0 to 9. Anything else stays, for the
/// tool's rule to judge.
function asciiDigits(text) {
    return text.replace(/[\uFF10-\uFF19]/g, (digit) => String.fromCharCode(digit.charCodeAt(0) - 0xFF10 + 0x30));
}

// ---------------------------------------------------------------- drawing

const changed = new Set();  // entries whose rows are to be drawn again
let frameAsked = false;
const FRAME_BUDGET_MS = 6;   // drawing in one frame stops after this much time

function redraw(entry) {
    changed.add(entry);
    askFrame();
}

function askFrame() {
    if (!frameAsked) {
        frameAsked = true;
        requestAnimationFrame(drawFrame);
    }
}

let scrollAsked = false;  // the first rows of a batch just added are to be brought into view

function drawFrame() {
    frameAsked = false;
    const start = performance.now();
    for (const entry of changed) {
        changed.delete(entry);
        if (entries.get(entry.id) === entry) {
            drawRow(entry);
        }
        if (performance.now() - start > FRAME_BUDGET_MS) {
            break;
        }
    }
    showProgress();
    if (scrollAsked) {
        scrollAsked = false;
        bringResultsIntoView();
    }
    if (changed.size > 0) {
        askFrame();
    }
}

/// On a phone the list lies below the fold: after files are added, its
/// heading takes the focus, which scrolls it into view, unless it is in
/// view already.
function bringResultsIntoView() {
    const top = resultsSection.getBoundingClientRect().top;
    if (top < 0 || top > window.innerHeight - 80) {
        resultsHeading.focus();
    }
}

/// The row of an entry, made the first time it is drawn.
function rowOf(entry) {
    if (entry.item) {
        return entry.item;
    }
    const item = template.content.firstElementChild.cloneNode(true);
    const parts = {
        folder: item.querySelector('.folder'), base: item.querySelector('.base'),
        inputSize: item.querySelector('.input-size'), outputSize: item.querySelector('.output-size'),
        ratio: item.querySelector('.ratio'), mode: item.querySelector('.mode'), id: item.querySelector('.id'),
        best: item.querySelector('.best'), check: item.querySelector('.check'), gained: item.querySelector('.gained'),
        download: item.querySelector('.download'), idError: item.querySelector('.id-error'),
        texts: item.querySelector('.texts'), listing: item.querySelector('.listing'),
        said: item.querySelector('.outcome .said'),
    };
    const idError = 'id-error-' + entry.id;
    parts.idError.id = idError;
    parts.gained.id = 'gained-' + entry.id;
    parts.best.setAttribute('aria-describedby', parts.gained.id);
    parts.mode.addEventListener('change', () => {
        entry.mode = parts.mode.value;
        entry.modeChosen = true;
        ask(entry);
    });
    parts.id.addEventListener('input', () => {
        entry.idText = parts.id.value;
        ask(entry);
    });
    // Once typed, the field shows the digits as they were read.
    parts.id.addEventListener('change', () => {
        if (parts.id.value !== asciiDigits(parts.id.value)) {
            parts.id.value = asciiDigits(parts.id.value);
        }
    });
    parts.best.addEventListener('change', () => {
        entry.best = parts.best.checked;
        ask(entry);
    });
    parts.download.addEventListener('click', () => {
        if (entry.output) {
            save(new Blob([entry.output.bytes], {type: 'application/octet-stream'}), entry.output.name);
        }
    });
    // A file's texts are drawn when they are looked at.
    parts.texts.addEventListener('toggle', () => {
        if (parts.texts.open) {
            drawTexts(entry);
        }
    });
    entry.parts = parts;
    entry.item = item;
    return item;
}

function drawRow(entry) {
    const item = rowOf(entry);
    const {parts, result} = entry;
    const name = entry.file.name;
    parts.folder.textContent = entry.path ? entry.path + '/' : '';
    parts.base.textContent = name;
    for (const hidden of item.querySelectorAll('.for')) {
        hidden.textContent = ' for ' + entry.key;
    }
    parts.inputSize.textContent = bytesText(entry.file.size);
    item.dataset.state = entry.state;
    const busy = entry.state === 'working';
    if (busy) {
        item.setAttribute('aria-busy', 'true');
    } else {
        item.removeAttribute('aria-busy');
    }
    // Until the worker has said what the file is, its switch is unknown.
    const known = entry.mode !== null;
    parts.mode.disabled = !known;
    parts.id.disabled = !known;
    if (known) {
        parts.mode.value = entry.mode;
    }
    if (parts.id.value !== entry.idText && document.activeElement !== parts.id) {
        parts.id.value = entry.idText;
    }
    // The smallest file is a way to compress; an expansion has no choice.
    parts.best.disabled = !known || entry.mode === 'd';
    parts.check.classList.toggle('off', parts.best.disabled);
    parts.best.checked = entry.best;
    const output = result && result.output;
    parts.outputSize.textContent = '';
    parts.ratio.textContent = '';
    parts.gained.textContent = '';
    if (output) {
        parts.outputSize.textContent = ' \u2192 ' + bytesText(output.bytes.byteLength) + ' (' + FORMS[output.form] + ')';
        // The tool's one ratio, as its statistics line gives it: the token
        // stream against what was compressed, headers left out.
        if (output.ratio !== null) {
            parts.ratio.textContent = 'ratio ' + output.ratio + '%';
        }
        if (output.gained !== undefined && entry.best && entry.mode !== 'd') {
            parts.gained.textContent = output.gained > 0 ? 'saved ' + bytesText(output.gained)
                                                         : 'saved nothing: as small already';
        }
    } else if (result) {
        // A refused ID is told beside its field, below.
        parts.outputSize.textContent = result.refused.status === 'id' ? ' \u2014 refused for its ID'
                                                                       : ' \u2014 ' + result.refused.reading;
    }
    item.classList.toggle('refused', Boolean(result && !output));
    // An ID that the tool refuses is marked, and its error told with it.
    const idRefused = Boolean(result && result.refused && result.refused.status === 'id');
    parts.idError.hidden = !idRefused;
    if (idRefused) {
        parts.idError.textContent = result.said[0].ja + ' \u2014 ' + result.refused.reading +
            ' It is a number from 0 to 65535.';
        parts.id.setAttribute('aria-invalid', 'true');
        parts.id.setAttribute('aria-describedby', parts.idError.id);
    } else {
        parts.id.removeAttribute('aria-invalid');
        parts.id.removeAttribute('aria-describedby');
    }
    // The result shown is no longer what the switch and the ID say while a
    // new one is made: it can be read, but not downloaded.
    const downloadable = !busy && entry.output;
    parts.download.disabled = !downloadable;
    parts.download.textContent = entry.output ? 'Download ' + entry.output.name : 'Nothing to download';
    parts.download.title = parts.download.textContent;
    if (parts.texts.open) {
        drawTexts(entry);
    }
    if (!item.isConnected) {
        placeRow(entry);
    }
}

// The rows stand in blocks of ROWS_PER_BLOCK, each of which the browser
// skips while it is out of sight: a frame then costs a few blocks, not
// thousands of rows, however long the list grows.
const ROWS_PER_BLOCK = 100;
let lastPlaced = 0;  // the highest entry number whose row is on the list

function newBlock() {
    const block = document.createElement('div');
    block.className = 'block';
    resultsList.append(block);
    return block;
}

/// Puts a new row into the list at its entry's place, the list's order
/// being the order in which the files were added.
function placeRow(entry) {
    if (entry.id > lastPlaced) {
        lastPlaced = entry.id;
        const block = resultsList.lastElementChild;
        (block && block.childElementCount < ROWS_PER_BLOCK ? block : newBlock()).append(entry.item);
        return;
    }
    for (const later of entries.values()) {
        if (later.id > entry.id && later.item && later.item.isConnected) {
            later.item.before(entry.item);
            return;
        }
    }
    resultsList.lastElementChild.append(entry.item);
}

/// Puts every drawn row back on the list, in order, as after an undo.
function placeAllRows() {
    resultsList.replaceChildren();
    lastPlaced = 0;
    for (const entry of entries.values()) {
        if (entry.item) {
            placeRow(entry);
        }
    }
}

/// The tool's lines, each in Japanese with its English reading beside it.
function showLines(container, said) {
    container.replaceChildren(...said.map(({stream, ja, en}) => {
        const paragraph = document.createElement('p');
        paragraph.className = stream;
        const japanese = document.createElement('span');
        japanese.lang = 'ja';
        japanese.textContent = ja;
        const reading = document.createElement('span');
        reading.className = 'reading';
        reading.textContent = en;
        paragraph.append(japanese, ' ', reading);
        return paragraph;
    }));
}

function drawTexts(entry) {
    const {parts, result, listing} = entry;
    parts.listing.hidden = !listing;
    if (listing) {
        showLines(parts.listing.querySelector('.said'), listing);
    }
    showLines(parts.said, result ? result.said : []);
}

// ---------------------------------------------------------------- the progress line and the live region

function counts() {
    let done = 0;
    let made = 0;
    for (const entry of entries.values()) {
        done += entry.state === 'done' ? 1 : 0;
        made += entry.output ? 1 : 0;
    }
    // Files still to be handed to the worker count as on the list.
    return {all: entries.size + arriving.length, done, made};
}

/// Whether any file is still being converted, or yet to be.
function working() {
    return waiting > 0 || arriving.length > 0;
}

function doneText({all, made}) {
    return 'Done: ' + made + ' of ' + all + (all === 1 ? ' file' : ' files') + ' converted' +
        (made < all ? ', ' + (all - made) + ' refused.' : '.');
}

/// The line above the list: how far a batch has come, redrawn with the
/// rows. It is not read out as it moves; the live region says the
/// outcome once the work is done.
function showProgress() {
    const now = counts();
    let text;
    if (now.all === 0) {
        text = 'No files yet.';
    } else if (working()) {
        text = 'Converting: ' + now.done + ' of ' + now.all + ' done\u2026';
    } else {
        text = doneText(now);
    }
    if (progress.textContent !== text) {
        progress.textContent = text;
    }
    resultsSection.hidden = now.all === 0 && !cleared;
    // Only results that match their switch and ID go into the zip.
    downloadAll.disabled = working() || now.made === 0;
    clearButton.hidden = now.all === 0;
}

// The live region speaks once a burst of work is over: what the files
// asked for since the last time came to, and which were refused and why.
const asked = new Set();  // entries converted since the region last spoke
let announceTimer = 0;
const QUIET_MS = 400;
const REFUSALS_NAMED = 5;

function announce(text) {
    clearTimeout(announceTimer);
    announceTimer = 0;
    announcer.textContent = text;
}

function workStarted() {
    clearTimeout(announceTimer);
    announceTimer = 0;
}

function workSettled() {
    clearTimeout(announceTimer);
    announceTimer = setTimeout(() => announce(outcomeText()), QUIET_MS);
}

function outcomeText() {
    const these = [...asked].filter((entry) => entries.get(entry.id) === entry && entry.result);
    asked.clear();
    if (these.length === 1) {
        const [entry] = these;
        const {output, refused} = entry.result;
        if (!output) {
            return entry.key + ': refused. ' + refused.reading;
        }
        return entry.key + ': done, ' + bytesText(entry.file.size) + ' \u2192 ' + bytesText(output.bytes.byteLength) +
            (output.ratio !== null ? ', ratio ' + output.ratio + '%' : '') + '.';
    }
    const refusedOnes = these.filter((entry) => !entry.result.output);
    let text = doneText(counts());
    if (refusedOnes.length > 0) {
        text += ' Refused: ' + refusedOnes.slice(0, REFUSALS_NAMED)
            .map((entry) => entry.key + ', ' + entry.result.refused.reading).join('; ');
        text += refusedOnes.length > REFUSALS_NAMED ? '; and ' + (refusedOnes.length - REFUSALS_NAMED) + ' more.' : '';
    }
    return text;
}

// ---------------------------------------------------------------- conversions

/// Marks an entry as being converted at once, not a frame later: its old
/// result is not one to take, and an expansion has no smallest file.
function markWorking(entry) {
    entry.state = 'working';
    if (entry.item) {
        entry.item.dataset.state = 'working';
        entry.parts.download.disabled = true;
        entry.parts.best.disabled = entry.mode === null || entry.mode === 'd';
        entry.parts.check.classList.toggle('off', entry.parts.best.disabled);
    }
}

function ask(entry) {
    entry.job += 1;
    markWorking(entry);
    waiting += 1;
    asked.add(entry);
    workStarted();
    const best = entry.best && entry.mode !== 'd';
    worker.postMessage({type: 'convert', entry: entry.id, job: entry.job, mode: entry.mode,
                        idText: asciiDigits(entry.idText), best});
    redraw(entry);
}

// Files wait here to be handed to the worker, a frame's share at a time,
// so that a thousand of them do not hold the page while they are posted.
const arriving = [];

/// Takes files chosen or dropped, each {file, path}: a file of the same
/// key as one on the list takes its place, keeping its controls; any other
/// comes at the end.
function add(files) {
    if (files.length === 0) {
        return;
    }
    forgetCleared();
    arriving.push(...files);
    scrollAsked = true;
    takeArriving();
}

let takingAsked = false;

function takeArriving() {
    takingAsked = false;
    const start = performance.now();
    while (arriving.length > 0 && performance.now() - start < FRAME_BUDGET_MS) {
        const {file, path} = arriving.shift();
        const key = path ? path + '/' + file.name : file.name;
        let entry = byKey.get(key.toLowerCase());
        if (!entry) {
            entry = {id: nextEntry++, key, path, item: null, job: 0, mode: null, idText: '0', best: false,
                     modeChosen: false};
            entries.set(entry.id, entry);
            byKey.set(key.toLowerCase(), entry);
        }
        entry.file = file;
        entry.result = null;
        entry.output = null;
        entry.listing = null;
        entry.job += 1;
        markWorking(entry);
        waiting += 1;
        asked.add(entry);
        worker.postMessage({type: 'add', entry: entry.id, job: entry.job, file,
                            mode: entry.modeChosen ? entry.mode : null,
                            idText: asciiDigits(entry.idText), best: entry.best});
        redraw(entry);
    }
    workStarted();
    // The line says at once that the files are being converted.
    showProgress();
    if (arriving.length > 0 && !takingAsked) {
        takingAsked = true;
        setTimeout(takeArriving, 0);
    }
    askFrame();
}

worker.onmessage = ({data}) => {
    // A list just cleared still takes its results, for an undo.
    const entry = entries.get(data.entry) || (cleared && cleared.entries.get(data.entry));
    waiting -= 1;
    // A result for a file since removed, or for a switch or ID since
    // changed again, is not shown.
    if (entry && data.job === entry.job) {
        if (data.described) {
            if (!entry.modeChosen) {
                entry.mode = data.described.mode;
            }
            entry.listing = data.described.listing;
        }
        // A fault of the page's own can leave a file undescribed.
        entry.mode = entry.mode || 'e';
        entry.result = data.output ? {...data, output: {...data.output, bytes: new Uint8Array(data.output.bytes)}}
                                   : data;
        entry.output = data.output ? {name: outputName(entry.file.name, data.output.kind),
                                      bytes: entry.result.output.bytes, crc: data.output.crc} : null;
        entry.state = 'done';
        redraw(entry);
    }
    if (!working()) {
        workSettled();
    }
    askFrame();
};

// ---------------------------------------------------------------- choosing and dropping

/// Orders paths as a folder lists its files, folder by folder, by name.
function byPath(first, second) {
    const a = (first.path ? first.path + '/' : '') + first.file.name;
    const b = (second.path ? second.path + '/' : '') + second.file.name;
    const aParts = a.split('/');
    const bParts = b.split('/');
    for (let index = 0; index < Math.min(aParts.length, bParts.length); index++) {
        if (aParts[index] !== bParts[index]) {
            return aParts[index] < bParts[index] ? -1 : 1;
        }
    }
    return aParts.length - bParts.length;
}

function fromChooser(input) {
    // webkitRelativePath holds the folder chosen and those within it.
    const files = [...input.files].map((file) => {
        const relative = file.webkitRelativePath || '';
        return {file, path: relative.includes('/') ? relative.slice(0, relative.lastIndexOf('/')) : ''};
    });
    // A folder's files come in the order of their paths; files chosen
    // alone stay in the order given.
    if (files.some(({path}) => path)) {
        files.sort(byPath);
    }
    // The same files can be chosen again.
    input.value = '';
    add(files);
}

chooser.addEventListener('change', () => fromChooser(chooser));
folderChooser.addEventListener('change', () => fromChooser(folderChooser));
document.getElementById('choose-files').addEventListener('click', () => chooser.click());
document.getElementById('choose-folder').addEventListener('click', () => folderChooser.click());
dropZone.addEventListener('click', (event) => {
    if (!event.target.closest('button')) {
        chooser.click();
    }
});

/// Every file within a dropped folder, each with its path from the
/// folder dropped, itself included, in the order of their names. A folder
/// comes as an entry of the older interface, which every browser has, or
/// as a handle, which Chromium has: Chromium reads a folder dropped on a
/// page opened from a file only through its handle, which leaves out
/// names that Windows could not have, so the entry is tried first.
async function folderFiles(folder, path) {
    const inner = [];
    if (folder.entries) {
        for await (const [, handle] of folder.entries()) {
            inner.push(handle);
        }
    } else {
        const reader = folder.createReader();
        // A folder's entries come a batch at a time, until an empty one.
        for (;;) {
            const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
            if (batch.length === 0) {
                break;
            }
            inner.push(...batch);
        }
    }
    inner.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    const found = [];
    for (const one of inner) {
        if (one.kind === 'directory' || one.isDirectory) {
            found.push(...await folderFiles(one, path + '/' + one.name));
        } else {
            found.push({file: await (one.getFile ? one.getFile()
                                                  : new Promise((resolve, reject) => one.file(resolve, reject))), path});
        }
    }
    return found;
}

// Files and folders dropped anywhere on the page.
let dragDepth = 0;
document.addEventListener('dragenter', (event) => {
    event.preventDefault();
    dragDepth += 1;
    document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => {
    dragDepth = Math.max(0, dragDepth - 1);
    document.body.classList.toggle('dragging', dragDepth > 0);
});
document.addEventListener('dragover', (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
});
document.addEventListener('drop', async (event) => {
    event.preventDefault();
    dragDepth = 0;
    document.body.classList.remove('dragging');
    // The items must be taken while the drop is being handled; the
    // folders' contents may come later.
    const dropped = [...event.dataTransfer.items].filter((item) => item.kind === 'file').map((item) => ({
        handle: item.getAsFileSystemHandle ? item.getAsFileSystemHandle() : null,
        entry: item.webkitGetAsEntry ? item.webkitGetAsEntry() : null,
        file: item.getAsFile(),
    }));
    const files = [];
    for (const {handle, entry, file} of dropped) {
        if (entry && entry.isDirectory) {
            try {
                files.push(...await folderFiles(entry, entry.name));
                continue;
            } catch (error) {
                // Read through its handle below.
            }
            const folder = handle ? await handle.catch(() => null) : null;
            try {
                files.push(...await folderFiles(folder, entry.name));
            } catch (error) {
                announce('The folder ' + entry.name + ' could not be read.');
            }
        } else if (file) {
            files.push({file, path: ''});
        }
    }
    add(files);
});

// ---------------------------------------------------------------- clearing, and undoing it

clearButton.addEventListener('click', () => {
    forgetCleared();
    cleared = {entries: new Map(entries), byKey: new Map(byKey)};
    const count = entries.size;
    entries.clear();
    byKey.clear();
    changed.clear();
    resultsList.replaceChildren();
    lastPlaced = 0;
    undoText.textContent = 'Cleared ' + count + (count === 1 ? ' file.' : ' files.') + ' ';
    undoLine.hidden = false;
    showProgress();
    announce('The list is cleared: ' + count + (count === 1 ? ' file' : ' files') + '. Undo brings it back.');
    undoButton.focus();
});

undoButton.addEventListener('click', () => {
    if (!cleared) {
        return;
    }
    for (const [id, entry] of cleared.entries) {
        entries.set(id, entry);
    }
    for (const [key, entry] of cleared.byKey) {
        byKey.set(key, entry);
    }
    placeAllRows();
    // Results that came while the list was cleared are drawn now.
    for (const entry of entries.values()) {
        redraw(entry);
    }
    cleared = null;
    undoLine.hidden = true;
    showProgress();
    announce('The list is back: ' + entries.size + (entries.size === 1 ? ' file.' : ' files.'));
    clearButton.focus();
});

/// A cleared list can no longer come back once files are added: its
/// bytes go.
function forgetCleared() {
    if (!cleared) {
        return;
    }
    for (const id of cleared.entries.keys()) {
        worker.postMessage({type: 'forget', entry: id});
    }
    cleared = null;
    undoLine.hidden = true;
}

// ---------------------------------------------------------------- downloads

/// Hands a Blob to the browser as a download named `name`; its address
/// lives for a minute, long enough for any browser to have taken it.
function save(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

/// A zip archive of `files`, each {name, bytes, crc}, with the time
/// `when`, stored as they are: the results are compressed already, or are
/// what a NOLT file expanded to.
function zipArchive(files, when) {
    const time = (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1);
    const date = ((when.getFullYear() - 1980) << 9) | ((when.getMonth() + 1) << 5) | when.getDate();
    const parts = [];
    const directory = [];
    const encoder = new TextEncoder();
    let offset = 0;
    // A header of 16- and 32-bit fields, low byte first, then a name.
    const header = (fields, name) => {
        const size = fields.reduce((sum, [width]) => sum + width, 0);
        const bytes = new Uint8Array(size + name.length);
        const view = new DataView(bytes.buffer);
        let at = 0;
        for (const [width, value] of fields) {
            if (width === 2) {
                view.setUint16(at, value, true);
            } else {
                view.setUint32(at, value, true);
            }
            at += width;
        }
        bytes.set(name, at);
        return bytes;
    };
    for (const {name, bytes, crc} of files) {
        const utf8 = encoder.encode(name);
        // Version 2.0, names in UTF-8 (bit 11), stored (method 0).
        const common = [[2, 20], [2, 0x0800], [2, 0], [2, time], [2, date], [4, crc], [4, bytes.length],
                        [4, bytes.length], [2, utf8.length], [2, 0]];
        const local = header([[4, 0x04034B50], ...common], utf8);
        // Made on "Unix" (3), so that unzip takes the names as UTF-8 and
        // gives the files the usual permissions, rw-r--r--.
        directory.push(header([[4, 0x02014B50], [2, 0x0314], ...common, [2, 0], [2, 0], [2, 0],
                               [4, 0o100644 * 0x10000], [4, offset]], utf8));
        parts.push(local, bytes);
        offset += local.length + bytes.length;
    }
    const directorySize = directory.reduce((sum, entry) => sum + entry.length, 0);
    const end = header([[4, 0x06054B50], [2, 0], [2, 0], [2, files.length], [2, files.length], [4, directorySize],
                        [4, offset], [2, 0]], new Uint8Array(0));
    return new Blob([...parts, ...directory, end], {type: 'application/zip'});
}

/// Names that stand once each in the archive, letter case aside, as
/// Windows and macOS see them: a second "map.nlt" becomes "map (2).nlt".
function uniqueNames(names) {
    const taken = new Set();
    return names.map((name) => {
        let unique = name;
        const slash = name.lastIndexOf('/') + 1;
        for (let count = 2; taken.has(unique.toLowerCase()); count++) {
            const dot = name.lastIndexOf('.');
            unique = dot > slash ? name.slice(0, dot) + ' (' + count + ')' + name.slice(dot)
                                 : name + ' (' + count + ')';
        }
        taken.add(unique.toLowerCase());
        return unique;
    });
}

downloadAll.addEventListener('click', () => {
    const made = [...entries.values()].filter((entry) => entry.output && entry.state === 'done');
    const names = uniqueNames(made.map(archivePath));
    save(zipArchive(made.map((entry, index) => ({name: names[index], bytes: entry.output.bytes,
                                                 crc: entry.output.crc})), new Date()),
         'torvik-results.zip');
});

showProgress();
