// The page: files chosen or dropped, each shown with its switch and ID, its
// result and a link to download it. The conversions run in a worker made
// from the script inlined in the page (worker.js and the compiled module),
// so that the page never fetches anything.
'use strict';

const worker = new Worker(URL.createObjectURL(
    new Blob([document.getElementById('worker-source').textContent], {type: 'text/javascript'})));
const template = document.getElementById('result-template');
const resultsList = document.getElementById('results');
const progress = document.getElementById('progress');
const downloadAll = document.getElementById('download-all');
const clearButton = document.getElementById('clear');
const chooser = document.getElementById('choose');

// Every file on the list, by its entry number:
//   {file, item (its list element), job (the latest conversion asked for),
//    output ({name, bytes, url}) or null, and its controls: mode, id, best}
const entries = new Map();
let nextEntry = 1;
let waiting = 0;  // conversions asked for whose results have not come back

const EXTENSIONS = {nolt: '.nlt', frbm: '.frb', data: '.bin'};
const FORMS = {LZDT: 'NOLT file, LZDT form', LZBM: 'NOLT file, LZBM form', FRBM: 'FRBM file', data: 'data'};

function bytesText(count) {
    return count.toLocaleString('en-US') + (count === 1 ? ' byte' : ' bytes');
}

/// The name of a result: the input's name with its last extension, if it
/// has one, replaced by that of what was made. It is a file's name, never a
/// path: a slash or a backslash in it (a Linux file may have one) would put
/// the result into a folder, on Windows or when the zip is unpacked, and
/// becomes "_".
function outputName(inputName, kind) {
    const name = inputName.replace(/[\\/]/g, '_');
    const dot = name.lastIndexOf('.');
    return (dot > 0 ? name.slice(0, dot) : name) + EXTENSIONS[kind];
}

function showProgress() {
    const all = [...entries.values()];
    if (all.length === 0) {
        progress.textContent = 'No files yet.';
    } else if (waiting > 0) {
        const done = all.filter((entry) => entry.item.dataset.state === 'done').length;
        progress.textContent = 'Converting: ' + done + ' of ' + all.length + ' done\u2026';
    } else {
        const made = all.filter((entry) => entry.output).length;
        progress.textContent = 'Done: ' + made + ' of ' + all.length +
            (all.length === 1 ? ' file' : ' files') + ' converted' +
            (made < all.length ? ', ' + (all.length - made) + ' refused.' : '.');
    }
    // Only results that match their switch and ID go into the zip.
    downloadAll.disabled = waiting > 0 || !all.some((entry) => entry.output);
    clearButton.disabled = all.length === 0;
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

function ask(id, entry) {
    entry.job += 1;
    entry.item.dataset.state = 'working';
    entry.item.setAttribute('aria-busy', 'true');
    // The result shown is no longer what the switch and the ID say: it can
    // be read until the new one comes, but not downloaded.
    entry.item.querySelector('.download').removeAttribute('href');
    waiting += 1;
    // The smallest file is a way to compress; an expansion has no choice.
    entry.best.disabled = entry.mode.value === 'd';
    worker.postMessage({type: 'convert', entry: id, job: entry.job, mode: entry.mode.value, idText: entry.id.value,
                        best: entry.best.checked && !entry.best.disabled});
    showProgress();
}

function add(files) {
    for (const file of files) {
        const id = nextEntry++;
        const item = template.content.firstElementChild.cloneNode(true);
        item.querySelector('.name').textContent = file.name;
        item.querySelector('.input-size').textContent = bytesText(file.size);
        for (const hidden of item.querySelectorAll('.for')) {
            hidden.textContent = ' for ' + file.name;
        }
        const entry = {file, item, job: 0, output: null, mode: item.querySelector('.mode'),
                       id: item.querySelector('.id'), best: item.querySelector('.best')};
        // A change of the switch, the ID or the smallest file asks for a
        // new conversion. Until the worker has said what the file is, its
        // switch is unknown.
        entry.mode.disabled = true;
        entry.id.disabled = true;
        entry.best.disabled = true;
        entry.mode.addEventListener('change', () => ask(id, entry));
        entry.id.addEventListener('input', () => ask(id, entry));
        entry.best.addEventListener('change', () => ask(id, entry));
        entries.set(id, entry);
        resultsList.append(item);
        waiting += 1;
        worker.postMessage({type: 'add', entry: id, file});
    }
    showProgress();
}

function described(entry, {mode, listing}) {
    entry.mode.value = mode;
    entry.mode.disabled = false;
    entry.id.disabled = false;
    entry.best.disabled = mode === 'd';
    if (listing) {
        const section = entry.item.querySelector('.listing');
        showLines(section.querySelector('.said'), listing);
        section.hidden = false;
    }
}

function showResult(entry, {said, output}) {
    const outcome = entry.item.querySelector('.outcome');
    const link = outcome.querySelector('.download');
    if (entry.output) {
        URL.revokeObjectURL(entry.output.url);
    }
    showLines(outcome.querySelector('.said'), said);
    if (output) {
        const bytes = new Uint8Array(output.bytes);
        const name = outputName(entry.file.name, output.kind);
        entry.output = {name, bytes, url: URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}))};
        const ratio = entry.file.size > 0 ? Math.round(bytes.length * 100 / entry.file.size) + '%' : '\u2013';
        outcome.querySelector('.summary').textContent =
            FORMS[output.form] + ': ' + bytesText(entry.file.size) + ' \u2192 ' + bytesText(bytes.length) +
            ' (' + ratio + ')';
        link.href = entry.output.url;
        link.download = name;
        link.textContent = 'Download ' + name;
        link.hidden = false;
    } else {
        entry.output = null;
        outcome.querySelector('.summary').textContent = 'Refused: nothing made.';
        link.removeAttribute('href');
        link.hidden = true;
    }
    entry.item.dataset.state = 'done';
    entry.item.removeAttribute('aria-busy');
}

worker.onmessage = ({data}) => {
    const entry = entries.get(data.entry);
    if (data.type === 'described') {
        if (entry) {
            described(entry, data);
        }
        return;
    }
    waiting -= 1;
    // A result for a file since removed, or for a switch or ID since
    // changed again, is not shown.
    if (entry && data.job === entry.job) {
        showResult(entry, data);
    }
    showProgress();
};

chooser.addEventListener('change', () => {
    add(chooser.files);
    // The same files can be chosen again.
    chooser.value = '';
});

// Files dropped anywhere on the page.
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
document.addEventListener('drop', (event) => {
    event.preventDefault();
    dragDepth = 0;
    document.body.classList.remove('dragging');
    if (event.dataTransfer.files.length > 0) {
        add(event.dataTransfer.files);
    }
});

clearButton.addEventListener('click', () => {
    for (const [id, entry] of entries) {
        if (entry.output) {
            URL.revokeObjectURL(entry.output.url);
        }
        worker.postMessage({type: 'forget', entry: id});
    }
    entries.clear();
    resultsList.replaceChildren();
    showProgress();
    chooser.focus();
});

// Every result in one zip archive, stored as it is: the results are
// compressed already, or are what a NOLT file expanded to.
const CRC_TABLE = Array.from({length: 256}, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) {
        c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    }
    return c >>> 0;
});

function crc32(bytes) {
    let crc = 0xFFFFFFFF;
    for (const byte of bytes) {
        crc = CRC_TABLE[(crc ^ byte) & 0xFF] ^ (crc >>> 8);
    }
    return (crc ^ 0xFFFFFFFF) >>> 0;
}

/// A zip archive of `files`, each {name, bytes}, with the time `when`.
function zipArchive(files, when) {
    const time = (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1);
    const date = ((when.getFullYear() - 1980) << 9) | ((when.getMonth() + 1) << 5) | when.getDate();
    const parts = [];
    const directory = [];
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
    for (const {name, bytes} of files) {
        const utf8 = new TextEncoder().encode(name);
        const crc = crc32(bytes);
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

/// Names that stand once each in the archive: a second "map.nlt" becomes
/// "map (2).nlt".
function uniqueNames(names) {
    const taken = new Set();
    return names.map((name) => {
        let unique = name;
        for (let count = 2; taken.has(unique.toLowerCase()); count++) {
            const dot = name.lastIndexOf('.');
            unique = dot > 0 ? name.slice(0, dot) + ' (' + count + ')' + name.slice(dot) : name + ' (' + count + ')';
        }
        taken.add(unique.toLowerCase());
        return unique;
    });
}

downloadAll.addEventListener('click', () => {
    const outputs = [...entries.values()].filter((entry) => entry.output).map((entry) => entry.output);
    const names = uniqueNames(outputs.map((output) => output.name));
    const archive = zipArchive(outputs.map((output, index) => ({name: names[index], bytes: output.bytes})), new Date());
    const link = document.createElement('a');
    link.href = URL.createObjectURL(archive);
    link.download = 'torvik-results.zip';
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
});

showProgress();
