// The page's worker: every conversion runs here, off the page's own thread,
// so that a large batch leaves the page free to scroll and type in.
//
// This script is joined to the compiled module (the libraries and
// texts.cpp) and calls its functions by their C names. It converts through
// the C interface, <torvik/torvik.h>, as a program in any other language
// would, and takes every text of the tool from texts.cpp; the English
// readings beside them are the page's own.
//
// Messages from the page, handled one after another in the order sent:
//   {type: 'add', entry, file}                   read a chosen file, describe it and
//                                                convert it with its defaults
//   {type: 'convert', entry, job, mode, idText,  convert it again; mode 'c', 'e', 'f' or 'd',
//    best}                                       best: the smallest file (c, e, f)
//   {type: 'forget', entry}                      let its bytes go
// Messages to the page:
//   {type: 'described', entry, mode, listing}    its default mode and, for a NOLT file,
//                                                the lines that its listing (l) shows
//   {type: 'result', entry, job, said, output}   the lines that the tool would print and
//                                                the file it would write, null after a
//                                                refusal
// A line is {stream: 'out' or 'err', ja: the tool's text, en: its reading}.

// The C interface's numbers and layouts, as <torvik/torvik.h> gives them
// for a 32-bit size_t.
const TORVIK_OK = 0;
const TORVIK_ERROR_OUT_OF_MEMORY = -5;
const TORVIK_ERROR_HEADER_CUT_SHORT = -7;
const TORVIK_ERROR_INTERNAL = -8;
const TORVIK_PACK_MODES = {c: 0, e: 1, f: 2};  // TORVIK_PACK_CUT, TORVIK_PACK_AUTO, TORVIK_PACK_FORCED
const TORVIK_PACK_BEST = 0x100;                // beside a mode: the smallest file
const TORVIK_FORM_LZBM = 1;
const TORVIK_LZDT_HEADER_SIZE = 12;
const TORVIK_LZBM_HEADER_SIZE = 52;
const TORVIK_FRBM_HEADER_SIZE = 48;
const TORVIK_MAX_PACK_INPUT_SIZE = 65536;
const HEADER = {size: 12, form: 0, fileId: 4, paragraphs: 6, dataSize: 8};  // torvik_header
const EXPANDED_SIZES = {size: 16, agree: 12};                                // torvik_expanded_sizes

// The readings of the refusals, by status; any other is a fault.
const REFUSAL_READINGS = new Map([
    [-1, 'Error: the input file is too large to compress.'],
    [-2, 'Error: the input file is not in FRBM format.'],
    [-3, 'Error: the input file is not a file for NOLT.'],
    [TORVIK_ERROR_OUT_OF_MEMORY, 'Error: there is not enough memory.'],
    [TORVIK_ERROR_HEADER_CUT_SHORT, 'Error: the input file is not a file for NOLT.'],
]);
const UNEXPECTED_READING = 'Error: an unexpected error occurred.';

// Each entry's bytes, as far as any conversion can need them, or
// {unreadable: true} for a file that the browser could not read.
const inputs = new Map();

// The module calls ready() once its WebAssembly is instantiated and set up.
const runtimeReady = new Promise((resolve) => {
    ready = resolve;
});

/// The lines of a text of texts.cpp, each beside its reading.
function lines(stream, pointer, readings) {
    return UTF8ToString(pointer).split('\n').filter((line) => line !== '')
        .map((line, index) => ({stream, ja: line, en: readings[index]}));
}

function line(stream, pointer, reading) {
    return lines(stream, pointer, [reading])[0];
}

function refusal(status) {
    return line('err', _torvik_web_refusal(status), REFUSAL_READINGS.get(status) || UNEXPECTED_READING);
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
    const start = bytes.subarray(0, TORVIK_LZBM_HEADER_SIZE);
    return withBytes(start, (input) => withMemory(HEADER.size, (header) => {
        const status = _torvik_read_header(input, start.length, header);
        if (status !== TORVIK_OK) {
            return {status};
        }
        const found = {
            status,
            lzbm: HEAP32[(header + HEADER.form) >> 2] === TORVIK_FORM_LZBM,
            fileId: HEAPU16[(header + HEADER.fileId) >> 1],
            paragraphs: HEAPU16[(header + HEADER.paragraphs) >> 1],
            dataSize: HEAPU16[(header + HEADER.dataSize) >> 1],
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

/// Compression, switch c, e or f, the smallest file if `best`, into a
/// buffer that is always large enough.
function pack(all, mode, id, best) {
    // An input over the limit is refused whatever else it holds, and one
    // byte beyond the limit tells it.
    const bytes = all.subarray(0, TORVIK_MAX_PACK_INPUT_SIZE + 1);
    const capacity = _torvik_pack_bound(bytes.length);
    return withBytes(bytes, (input) => withMemory(capacity, (output) => withMemory(4, (outputSize) => {
        const status = _torvik_pack(TORVIK_PACK_MODES[mode] | (best ? TORVIK_PACK_BEST : 0), input, bytes.length, id,
                                    capacity > 0 ? output : 0, capacity, outputSize);
        if (status !== TORVIK_OK) {
            return {said: [refusal(status)], output: null};
        }
        const file = HEAPU8.slice(output, output + HEAPU32[outputSize >> 2]);
        const lzbm = readHeader(file).lzbm;
        // The statistics count the token stream alone: the input less the
        // FRBM header that c cuts off and e keeps in an LZBM header, the
        // output less its NOLT header.
        const bytesIn = bytes.length - (mode === 'c' || lzbm ? TORVIK_FRBM_HEADER_SIZE : 0);
        const bytesOut = file.length - (lzbm ? TORVIK_LZBM_HEADER_SIZE : TORVIK_LZDT_HEADER_SIZE);
        const said = lines('out', _torvik_web_statistics(bytesIn, bytesOut), [
            'Input: ' + bytesIn + ' bytes',
            'Output: ' + bytesOut + ' bytes',
            'Compression ratio: ' + _torvik_web_ratio_percent(bytesIn, bytesOut) + '%',
        ]);
        said.push(line('out', _torvik_web_success(), 'Succeeded.'));
        return {said, output: {kind: 'nolt', form: lzbm ? 'LZBM' : 'LZDT', bytes: file}};
    })));
}

/// Expansion, switch d, in one call, into a buffer of the bound that the
/// header and the file's length give: enough for any stream, however
/// damaged, at up to eight and a half times the file's length (under 640 KB
/// for any file that compression makes).
function unpack(bytes, id) {
    const header = readHeader(bytes);
    if (header.status !== TORVIK_OK) {
        return {said: [refusal(header.status)], output: null};
    }
    const expanded = withBytes(bytes, (input) => {
        const bound = withMemory(4, (capacity) => {
            const status = _torvik_unpack_bound(input, bytes.length, capacity);
            return status === TORVIK_OK ? HEAPU32[capacity >> 2] : -1;
        });
        if (bound < 0) {
            return {status: TORVIK_ERROR_INTERNAL};
        }
        return withMemory(bound, (output) => withMemory(4, (outputSize) => withMemory(EXPANDED_SIZES.size, (sizes) => {
            const status = _torvik_unpack_with_sizes(input, bytes.length, id, output, bound, outputSize, sizes);
            const size = HEAPU32[outputSize >> 2];
            return {status, agree: HEAP32[(sizes + EXPANDED_SIZES.agree) >> 2] !== 0,
                    file: status === TORVIK_OK ? HEAPU8.slice(output, output + size) : null};
        })));
    });
    if (expanded.status !== TORVIK_OK) {
        return {said: [refusal(expanded.status)], output: null};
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
                           bytes: expanded.file}};
}

function convert(entry, mode, idText, best) {
    const input = inputs.get(entry);
    if (input.unreadable) {
        return {said: [line('err', _torvik_web_input_not_opened(), 'Error: the input file could not be opened.')],
                output: null};
    }
    // As the tool does, the ID is judged before the input is.
    const id = parseId(idText);
    if (id < 0) {
        return {said: [line('err', _torvik_web_invalid_id(), 'Error: the value of the given ID is invalid.')],
                output: null};
    }
    try {
        return mode === 'd' ? unpack(input.bytes, id) : pack(input.bytes, mode, id, best);
    } catch (error) {
        // Memory that could not be had for the module's buffers.
        return {said: [refusal(error instanceof RangeError ? TORVIK_ERROR_OUT_OF_MEMORY : TORVIK_ERROR_INTERNAL)],
                output: null};
    }
}

/// The bytes of a chosen file that a conversion can need: all of one that
/// begins as a NOLT file does, and of any other the most that compression
/// reads, one byte beyond its limit, which is enough for its refusal.
async function read(file) {
    const start = new Uint8Array(await file.slice(0, 4).arrayBuffer());
    const nolt = String.fromCharCode(...start) === 'FRLZ';
    const end = nolt ? file.size : Math.min(file.size, TORVIK_MAX_PACK_INPUT_SIZE + 1);
    return new Uint8Array(await file.slice(0, end).arrayBuffer());
}

function reply(entry, job, {said, output}) {
    const message = {type: 'result', entry, job, said, output: null};
    if (!output) {
        postMessage(message);
        return;
    }
    message.output = {kind: output.kind, form: output.form, bytes: output.bytes.buffer};
    postMessage(message, [output.bytes.buffer]);
}

async function add(entry, file) {
    let mode = 'e';
    let listing = null;
    try {
        const bytes = await read(file);
        inputs.set(entry, {bytes});
        const header = readHeader(bytes, file.size);
        // A file that begins as a NOLT file does is one to expand, even one
        // cut short inside its header: the refusal then says what is wrong.
        if (header.status === TORVIK_OK) {
            mode = 'd';
            listing = header.listing;
        } else if (header.status === TORVIK_ERROR_HEADER_CUT_SHORT) {
            mode = 'd';
            listing = [refusal(header.status)];
        }
    } catch (error) {
        inputs.set(entry, {unreadable: true});
    }
    postMessage({type: 'described', entry, mode, listing});
    reply(entry, 0, convert(entry, mode, '0', false));
}

async function handle(message) {
    try {
        switch (message.type) {
        case 'add': return await add(message.entry, message.file);
        case 'convert':
            return reply(message.entry, message.job,
                         convert(message.entry, message.mode, message.idText, message.best));
        case 'forget': return inputs.delete(message.entry);
        }
    } catch (error) {
        // A fault of the page's own: the entry is told, and the messages
        // after this one are still handled.
        reply(message.entry, message.job || 0, {said: [refusal(TORVIK_ERROR_INTERNAL)], output: null});
    }
}

let queue = runtimeReady;
onmessage = (event) => {
    queue = queue.then(() => handle(event.data));
};
