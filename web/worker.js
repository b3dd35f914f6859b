// The page's worker: every conversion runs here, off the page's own thread,
// so that a large batch leaves the page free to scroll and type in.
//
// This script is joined to the compiled module (the libraries and
// texts.cpp) and calls its functions by their C names. It expands through
// the C interface, <torvik/torvik.h>, as a program in any other language
// would, and compresses through texts.cpp, which runs the library as the
// tool does and gives the tool's statistics lines with the file; every text
// of the tool comes from texts.cpp, and the English readings beside them
// are the page's own.
//
// Messages from the page, handled one after another in the order sent:
//   {type: 'add', entry, job, file}              read a chosen file (anew, when the same
//                                                name is chosen again), describe it and
//                                                convert it with its defaults
//   {type: 'convert', entry, job, mode, idText,  convert it again; mode 'c', 'e', 'f' or 'd',
//    best}                                       best: the smallest file (c, e, f)
//   {type: 'forget', entry}                      let its bytes go
// Messages to the page, one for each message from it but 'forget':
//   {type: 'result', entry, job, said, output,   the lines that the tool would print and
//    refused, described}                         the file it would write, null after a
//                                                refusal, with refused {status, reading};
//                                                after 'add', described {mode, listing}:
//                                                its default mode and, for a NOLT file,
//                                                the lines that its listing (l) shows
// An output is {kind, form, bytes, crc (its CRC-32, for the zip), ratio
// (what the statistics' last line shows, or null), gained (for the
// smallest file: the bytes that it saved against the default one)}. A line
// is {stream: 'out' or 'err', ja: the tool's text, en: its reading}.

// The C interface's numbers and layouts, from <torvik/torvik.h> as the
// module was compiled with it; read once its WebAssembly is ready.
let C = null;
const PACK_MODES = {c: 'TORVIK_PACK_CUT', e: 'TORVIK_PACK_AUTO', f: 'TORVIK_PACK_FORCED'};

// The readings of the refusals, by status; any other is a fault.
const REFUSAL_READINGS = {
    TORVIK_ERROR_INPUT_TOO_LARGE: 'Error: the input file is too large to compress (it holds more than 65,536 bytes).',
    TORVIK_ERROR_NOT_FRBM_FILE: 'Error: the input file is not in FRBM format.',
    TORVIK_ERROR_NOT_NOLT_FILE: 'Error: the input file is not a file for NOLT.',
    TORVIK_ERROR_OUT_OF_MEMORY: 'Error: there is not enough memory.',
    TORVIK_ERROR_HEADER_CUT_SHORT: 'Error: the input file is not a file for NOLT.',
};
const UNEXPECTED_READING = 'Error: an unexpected error occurred.';
const INVALID_ID_READING = 'Error: the value of the given ID is invalid.';
const NOT_OPENED_READING = 'Error: the input file could not be opened.';

// Each entry's bytes, as far as any conversion can need them, or
// {unreadable: true} for a file that the browser could not read.
const inputs = new Map();

// The module calls ready() once its WebAssembly is instantiated and set up.
const runtimeReady = new Promise((resolve) => {
    ready = () => {
        C = JSON.parse(UTF8ToString(_torvik_web_c_layout()));
        resolve();
    };
});

/// The lines of a text of texts.cpp, each beside its reading.
function lines(stream, pointer, readings) {
    return UTF8ToString(pointer).split('\n').filter((line) => line !== '')
        .map((line, index) => ({stream, ja: line, en: readings[index]}));
}

function line(stream, pointer, reading) {
    return lines(stream, pointer, [reading])[0];
}

function readingOf(status) {
    const name = Object.keys(REFUSAL_READINGS).find((known) => C[known] === status);
    return name ? REFUSAL_READINGS[name] : UNEXPECTED_READING;
}

function refusal(status) {
    return line('err', _torvik_web_refusal(status), readingOf(status));
}

/// The reply after a refusal: its line, and what the page says of it.
function refused(said, status, reading) {
    return {said, output: null, refused: {status, reading}};
}

/// The reply after a refusal of the C interface, by its status.
function refusedWith(status, reading = readingOf(status)) {
    return refused([refusal(status)], status, reading);
}

/// Runs `body` with `size` bytes of the module's memory, freed afterwards.
/// The views of the memory are taken afresh after every call into the
/// module, which may have grown it.
function withMemory(size, body) {
    const pointer = _malloc(Math.max(size, 1));
    if (!pointer) {
        throw new RangeError('no memory for ' + size + ' bytes');
    }
    try {
        return body(pointer);
    } finally {
        _free(pointer);
    }
}

function withBytes(bytes, body) {
    return withMemory(bytes.length, (pointer) => {
        HEAPU8.set(bytes, pointer);
        return body(pointer);
    });
}

/// What torvik_read_header makes of the start of `bytes`: {status} after
/// a refusal, else the header's fields, and with `fileSize` what the
/// listing shows of the file.
function readHeader(bytes, fileSize) {
    const start = bytes.subarray(0, C.TORVIK_LZBM_HEADER_SIZE);
    return withBytes(start, (input) => withMemory(C['sizeof torvik_header'], (header) => {
        const status = _torvik_read_header(input, start.length, header);
        if (status !== C.TORVIK_OK) {
            return {status};
        }
        const found = {
            status,
            lzbm: HEAP32[(header + C['torvik_header.form']) >> 2] === C.TORVIK_FORM_LZBM,
            fileId: HEAPU16[(header + C['torvik_header.file_id']) >> 1],
            paragraphs: HEAPU16[(header + C['torvik_header.paragraphs']) >> 1],
            dataSize: HEAPU16[(header + C['torvik_header.data_size']) >> 1],
        };
        if (fileSize !== undefined) {
            found.listing = lines('out', _torvik_web_listing(header, fileSize), [
                'Form: ' + (found.lzbm ? 'LZBM' : 'LZDT'),
                'ID: ' + found.fileId,
                'Paragraphs: ' + found.paragraphs,
                'Data size: ' + found.dataSize + ' bytes',
                'File size: ' + fileSize + ' bytes',
            ]).concat(lines('err', _torvik_web_paragraphs_warning(header, fileSize), [
                'Warning: the paragraph count recorded in the header does not match the file\u2019s length.',
            ]));
        }
        return found;
    }));
}

/// The ID that an ID text gives, 0 to 65535, or -1, as the tool judges it.
function parseId(idText) {
    const utf8 = new TextEncoder().encode(idText);
    return withBytes(utf8, (text) => _torvik_web_parse_id(text, utf8.length));
}

/// A size_t that a call wrote at `pointer`: its low 32 bits, which come
/// first in WebAssembly's byte order and hold any size that this page
/// meets, whatever the width of size_t.
function sizeAt(pointer) {
    return HEAPU32[pointer >> 2];
}

/// Compression, switch c, e or f, the smallest file if `best`: the file
/// and the tool's statistics lines, made by the library in one run.
function pack(all, mode, id, best) {
    // An input over the limit is refused whatever else it holds, and one
    // byte beyond the limit tells it.
    const bytes = all.subarray(0, C.TORVIK_MAX_PACK_INPUT_SIZE + 1);
    return withBytes(bytes, (input) => {
        const status = _torvik_web_pack(C[PACK_MODES[mode]] | (best ? C.TORVIK_PACK_BEST : 0), input, bytes.length, id);
        if (status !== C.TORVIK_OK) {
            return refusedWith(status);
        }
        const start = _torvik_web_packed_data();
        const file = HEAPU8.slice(start, start + _torvik_web_packed_size());
        const statistics = UTF8ToString(_torvik_web_packed_statistics()).split('\n').filter((text) => text !== '');
        // The readings carry the numbers of the lines that they read.
        const numbers = statistics.map((text) => text.match(/\d+/)[0]);
        const said = statistics.map((text, index) => ({stream: 'out', ja: text, en: [
            'Input: ' + numbers[0] + ' bytes',
            'Output: ' + numbers[1] + ' bytes',
            'Compression ratio: ' + numbers[2] + '%',
        ][index]}));
        said.push(line('out', _torvik_web_success(), 'Succeeded.'));
        const lzbm = readHeader(file).lzbm;
        return {said, output: {kind: 'nolt', form: lzbm ? 'LZBM' : 'LZDT', bytes: file,
                               ratio: statistics.length ? Number(numbers[2]) : null}};
    });
}

/// Expansion, switch d, in one call, into a buffer of the bound that the
/// header and the file's length give: enough for any stream, however
/// damaged, at up to eight and a half times the file's length (under 640 KB
/// for any file that compression makes).
function unpack(bytes, id) {
    const header = readHeader(bytes);
    if (header.status !== C.TORVIK_OK) {
        return refusedWith(header.status);
    }
    const expanded = withBytes(bytes, (input) => {
        const sizeOfSize = C['sizeof size_t'];
        const bound = withMemory(sizeOfSize, (capacity) => {
            const status = _torvik_unpack_bound(input, bytes.length, capacity);
            return status === C.TORVIK_OK ? sizeAt(capacity) : -1;
        });
        if (bound < 0) {
            return {status: C.TORVIK_ERROR_INTERNAL};
        }
        return withMemory(bound, (output) => withMemory(sizeOfSize, (outputSize) =>
            withMemory(C['sizeof torvik_expanded_sizes'], (sizes) => {
                const status = _torvik_unpack_with_sizes(input, bytes.length, id, output, bound, outputSize, sizes);
                return {status, agree: HEAP32[(sizes + C['torvik_expanded_sizes.agree']) >> 2] !== 0,
                        file: status === C.TORVIK_OK ? HEAPU8.slice(output, output + sizeAt(outputSize)) : null};
            })));
    });
    if (expanded.status !== C.TORVIK_OK) {
        return refusedWith(expanded.status);
    }
    const said = [line('out', _torvik_web_expanded_size(header.dataSize),
                       'Expanded size, as the header records it: ' + header.dataSize + ' bytes')];
    // The stream ended early or ran on: the file was cut short or damaged.
    // The tool warns, and still succeeds with what the stream gave.
    if (!expanded.agree) {
        said.push(line('err', _torvik_web_size_mismatch_warning(),
                       'Warning: the expanded size does not match the size recorded in the header.'));
    }
    said.push(line('out', _torvik_web_success(), 'Succeeded.'));
    return {said, output: {kind: header.lzbm ? 'frbm' : 'data', form: header.lzbm ? 'FRBM' : 'data',
                           bytes: expanded.file, ratio: null}};
}

function convert(entry, mode, idText, best) {
    const input = inputs.get(entry);
    if (input.unreadable) {
        return refused([line('err', _torvik_web_input_not_opened(), NOT_OPENED_READING)], 'unreadable',
                       NOT_OPENED_READING);
    }
    // As the tool does, the ID is judged before the input is.
    const id = parseId(idText);
    if (id < 0) {
        return refused([line('err', _torvik_web_invalid_id(), INVALID_ID_READING)], 'id', INVALID_ID_READING);
    }
    try {
        if (mode === 'd') {
            return unpack(input.bytes, id);
        }
        const made = pack(input.bytes, mode, id, best);
        if (made.output) {
            // What the smallest file saved: the default file's size does not
            // depend on the ID, so it is made once for each switch.
            if (!best) {
                input.defaultSizes.set(mode, made.output.bytes.length);
            } else {
                if (!input.defaultSizes.has(mode)) {
                    input.defaultSizes.set(mode, pack(input.bytes, mode, id, false).output.bytes.length);
                }
                made.output.gained = input.defaultSizes.get(mode) - made.output.bytes.length;
            }
        }
        return made;
    } catch (error) {
        // Memory that could not be had for the module's buffers.
        const status = error instanceof RangeError ? C.TORVIK_ERROR_OUT_OF_MEMORY : C.TORVIK_ERROR_INTERNAL;
        return refusedWith(status);
    }
}

/// The bytes of a chosen file that a conversion can need: all of one that
/// begins as a NOLT file does, and of any other the most that compression
/// reads, one byte beyond its limit, which is enough for its refusal.
async function read(file) {
    const start = new Uint8Array(await file.slice(0, 4).arrayBuffer());
    const nolt = String.fromCharCode(...start) === 'FRLZ';
    const end = nolt ? file.size : Math.min(file.size, C.TORVIK_MAX_PACK_INPUT_SIZE + 1);
    return new Uint8Array(await file.slice(0, end).arrayBuffer());
}

// The CRC-32 of zip archives, worked out here beside the conversion, so
// that a zip of thousands of files costs the page only its headers.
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

function reply(entry, job, {said, output, refused}, described = null) {
    const message = {type: 'result', entry, job, said, output: null, refused: refused || null, described};
    if (!output) {
        postMessage(message);
        return;
    }
    message.output = Object.assign({}, output, {crc: crc32(output.bytes), bytes: output.bytes.buffer});
    postMessage(message, [output.bytes.buffer]);
}

async function add(entry, file) {
    let mode = 'e';
    let listing = null;
    try {
        const bytes = await read(file);
        inputs.set(entry, {bytes, defaultSizes: new Map()});
        const header = readHeader(bytes, file.size);
        // A file that begins as a NOLT file does is one to expand, even one
        // cut short inside its header: the refusal then says what is wrong.
        if (header.status === C.TORVIK_OK) {
            mode = 'd';
            listing = header.listing;
        } else if (header.status === C.TORVIK_ERROR_HEADER_CUT_SHORT) {
            mode = 'd';
            listing = [refusal(header.status)];
        }
    } catch (error) {
        inputs.set(entry, {unreadable: true});
    }
    return {mode, listing};
}

async function handle(message) {
    try {
        switch (message.type) {
        case 'add': {
            // The page sends the controls it keeps for a file chosen again;
            // a new file takes the mode that its bytes suggest.
            const described = await add(message.entry, message.file);
            const mode = message.mode || described.mode;
            return reply(message.entry, message.job,
                         convert(message.entry, mode, message.idText, message.best && mode !== 'd'), described);
        }
        case 'convert':
            return reply(message.entry, message.job,
                         convert(message.entry, message.mode, message.idText, message.best));
        case 'forget': return inputs.delete(message.entry);
        }
    } catch (error) {
        // A fault of the page's own: the entry is told, and the messages
        // after this one are still handled.
        const status = C.TORVIK_ERROR_INTERNAL;
        reply(message.entry, message.job || 0, refusedWith(status, UNEXPECTED_READING));
    }
}

let queue = runtimeReady;
onmessage = (event) => {
    queue = queue.then(() => handle(event.data));
};
