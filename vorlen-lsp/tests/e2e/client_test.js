// Drives the built tarnwick_lsp over stdio with the protocol client library used by editors, on a workspace
// generated in a temporary folder, and checks each answer.
//
// Usage: node client_test.js <path to tarnwick_lsp>

'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const url = require('node:url');

let rpc;
let lsp;
try {
    rpc = require('vscode-jsonrpc/node');
    lsp = require('vscode-languageserver-protocol');
} catch (error) {
    console.error('the client packages are missing: run scripts/setup_tests.sh (npm ci in vorlen-lsp/tests/e2e)');
    console.error(String(error));
    process.exit(1);
}

// How long one awaited event may take before the test gives up; a guard against a hung server only.
const patience = 60000;

const sharedText = [
    'global function Shared_Add',
    '',
    'int function Shared_Add( int a, int b )',
    '{',
    '\treturn a + b',
    '}',
    '',
].join('\n');

const mainText = [
    'global function Main_Total',
    '',
    'int function Main_Total()',
    '{',
    '\tint total = Shared_Add( 1, 2 )',
    '\treturn total',
    '}',
    '',
].join('\n');

const brokenText = ['int function Main_Total(', '{', '\tint total = Shared_Add( 1, 2 )', ''].join('\n');

// Parses, but is not in the formatter's layout.
const unformattedText = [
    'global function Main_Total',
    'int function Main_Total()',
    '{',
    '    int total = Shared_Add(1,2)',
    '        return total',
    '}',
].join('\n');

function makeWorkspace() {
    const root = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwick-e2e-')));
    fs.mkdirSync(path.join(root, 'scripts'));
    fs.writeFileSync(path.join(root, 'scripts', 'shared.nut'), sharedText);
    fs.writeFileSync(path.join(root, 'scripts', 'main.nut'), mainText);
    return root;
}

function uriOf(file) {
    return url.pathToFileURL(file).href;
}

function withTimeout(promise, what) {
    let timer;
    const timeout = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), patience);
    });
    return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// Collects notifications of one method and lets the test wait for the first one that passes a check.
class Inbox {
    constructor() {
        this.items = [];
        this.waiters = [];
    }

    push(item) {
        this.items.push(item);
        this.waiters = this.waiters.filter((waiter) => {
            if (waiter.accept(item)) {
                waiter.resolve(item);
                return false;
            }
            return true;
        });
    }

    // Resolves with the first item, received from now on, that `accept` likes.
    next(accept, what) {
        return withTimeout(new Promise((resolve) => this.waiters.push({ accept, resolve })), what);
    }

    // As `next`, but items received earlier count too.
    find(accept, what) {
        const earlier = this.items.find(accept);
        return earlier !== undefined ? Promise.resolve(earlier) : this.next(accept, what);
    }
}

function wholeRange(text) {
    const lines = text.split('\n');
    return {
        start: { line: 0, character: 0 },
        end: { line: lines.length - 1, character: lines[lines.length - 1].length },
    };
}

function positionOf(text, needle, occurrence = 0) {
    let offset = -1;
    for (let i = 0; i <= occurrence; ++i) {
        offset = text.indexOf(needle, offset + 1);
        assert.notEqual(offset, -1, `${needle} not found`);
    }
    const before = text.slice(0, offset).split('\n');
    return { line: before.length - 1, character: before[before.length - 1].length };
}

async function main() {
    const server = process.argv[2];
    assert.ok(server, 'usage: node client_test.js <tarnwick_lsp>');
    const root = makeWorkspace();
    const sharedUri = uriOf(path.join(root, 'scripts', 'shared.nut'));
    const mainUri = uriOf(path.join(root, 'scripts', 'main.nut'));

    const child = childProcess.spawn(server, [], { cwd: root, stdio: ['pipe', 'pipe', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));

    const connection = lsp.createProtocolConnection(
        new rpc.StreamMessageReader(child.stdout),
        new rpc.StreamMessageWriter(child.stdin),
    );
    const diagnostics = new Inbox();
    const logs = new Inbox();
    const registrations = [];
    connection.onNotification(lsp.PublishDiagnosticsNotification.type, (params) => diagnostics.push(params));
    connection.onNotification(lsp.LogMessageNotification.type, (params) => logs.push(params));
    connection.onRequest(lsp.RegistrationRequest.type, (params) => {
        registrations.push(...params.registrations);
        return null;
    });
    connection.listen();

    try {
        await walk(connection, { root, sharedUri, mainUri, diagnostics, logs, registrations });
    } catch (error) {
        child.kill();
        console.error(`server stderr:\n${stderr}`);
        throw error;
    }

    const status = await withTimeout(exited, 'the server to exit');
    connection.dispose();
    assert.deepEqual(status, { code: 0, signal: null }, `server stderr:\n${stderr}`);
    fs.rmSync(root, { recursive: true, force: true });
    console.log('tarnwick_lsp end-to-end walk passed');
}

async function walk(connection, { root, sharedUri, mainUri, diagnostics, logs, registrations }) {
    const rootUri = uriOf(root);

    // Lifecycle: capabilities, the first scan, the watcher registration.
    const initialized = await withTimeout(
        connection.sendRequest(lsp.InitializeRequest.type, {
            processId: process.pid,
            rootUri,
            workspaceFolders: [{ uri: rootUri, name: path.basename(root) }],
            capabilities: { workspace: { didChangeWatchedFiles: { dynamicRegistration: true } } },
            initializationOptions: { provideFormatting: true },
        }),
        'initialize',
    );
    const capabilities = initialized.capabilities;
    assert.deepEqual(initialized.serverInfo, { name: 'tarnwick', version: '0.1.0' });
    assert.equal(capabilities.positionEncoding, 'utf-16');
    assert.equal(capabilities.textDocumentSync, 1);
    assert.equal(capabilities.documentFormattingProvider, true);
    assert.equal(capabilities.documentSymbolProvider, true);
    assert.equal(capabilities.workspaceSymbolProvider, true);
    assert.deepEqual(capabilities.renameProvider, { prepareProvider: true });
    assert.equal(capabilities.semanticTokensProvider.full, true);
    assert.deepEqual(capabilities.semanticTokensProvider.legend.tokenTypes, [
        'keyword', 'string', 'number', 'operator', 'function', 'method', 'variable',
        'parameter', 'property', 'class', 'struct', 'enum', 'type', 'comment',
    ]);
    assert.deepEqual(capabilities.semanticTokensProvider.legend.tokenModifiers, ['declaration', 'readonly']);

    const indexedLog = logs.find(
        (item) => item.message.startsWith('tarnwick language server initialized'),
        'the start-up log message',
    );
    await connection.sendNotification(lsp.InitializedNotification.type, {});
    const indexed = await indexedLog;
    assert.equal(indexed.type, 3);
    assert.equal(indexed.message, 'tarnwick language server initialized (2 files indexed)');
    assert.equal(registrations.length, 1);
    assert.equal(registrations[0].method, 'workspace/didChangeWatchedFiles');
    assert.deepEqual(
        registrations[0].registerOptions.watchers.map((watcher) => watcher.globPattern),
        ['**/*.{nut,gnut}', '**/mod.json'],
    );

    // Diagnostics after open: a clean document gets an empty list with its version.
    const opened = diagnostics.next((item) => item.uri === mainUri, 'diagnostics after didOpen');
    await connection.sendNotification(lsp.DidOpenTextDocumentNotification.type, {
        textDocument: { uri: mainUri, languageId: 'squirrel', version: 1, text: mainText },
    });
    const openDiagnostics = await opened;
    assert.equal(openDiagnostics.version, 1);
    assert.deepEqual(openDiagnostics.diagnostics, []);

    const mainDocument = { textDocument: { uri: mainUri } };
    const onCall = { ...mainDocument, position: positionOf(mainText, 'Shared_Add') };
    const nameRange = (text, occurrence) => {
        const start = positionOf(text, 'Shared_Add', occurrence);
        return { start, end: { line: start.line, character: start.character + 'Shared_Add'.length } };
    };
    // Both the `global function` line and the definition declare the global.
    const sharedNameRanges = [nameRange(sharedText, 0), nameRange(sharedText, 1)];

    // Hover: the declaration's detail as a squirrel code block.
    const hover = await connection.sendRequest(lsp.HoverRequest.type, onCall);
    assert.ok(hover, 'hover answered null');
    assert.equal(hover.contents.kind, 'markdown');
    assert.match(hover.contents.value, /^```squirrel\n[^]*Shared_Add[^]*\n```$/);
    assert.deepEqual(hover.range.start, onCall.position);

    // Completion: the workspace global is offered.
    const completion = await connection.sendRequest(lsp.CompletionRequest.type, onCall);
    const items = Array.isArray(completion) ? completion : completion.items;
    assert.ok(
        items.some((item) => item.label === 'Shared_Add'),
        'completion lacks Shared_Add',
    );

    // Signature help: inside the call's second argument.
    const secondArgument = positionOf(mainText, '2 )');
    const help = await connection.sendRequest(lsp.SignatureHelpRequest.type, {
        ...mainDocument,
        position: secondArgument,
    });
    assert.ok(help, 'signature help answered null');
    assert.deepEqual(help.signatures, [
        { label: 'int function Shared_Add(int a, int b)', parameters: [{ label: 'int a' }, { label: 'int b' }] },
    ]);
    assert.equal(help.activeSignature, 0);
    assert.equal(help.activeParameter, 1);

    // Definition: the global's two declarations in the other file, in load order.
    const definition = await connection.sendRequest(lsp.DefinitionRequest.type, onCall);
    assert.ok(Array.isArray(definition), 'two declarations give a list of locations');
    assert.deepEqual(definition, sharedNameRanges.map((range) => ({ uri: sharedUri, range })));

    // References: the call in the open document and the declarations in the other file.
    const references = await connection.sendRequest(lsp.ReferencesRequest.type, {
        ...onCall,
        context: { includeDeclaration: true },
    });
    assert.ok(Array.isArray(references));
    assert.ok(references.some((location) => location.uri === mainUri));
    assert.ok(references.some((location) => location.uri === sharedUri));
    const uses = await connection.sendRequest(lsp.ReferencesRequest.type, {
        ...onCall,
        context: { includeDeclaration: false },
    });
    assert.deepEqual(
        uses.filter((location) => location.uri === mainUri).map((location) => location.range.start),
        [onCall.position],
    );

    // Rename: prepared on the name, then edits in both files.
    const prepared = await connection.sendRequest(lsp.PrepareRenameRequest.type, onCall);
    assert.equal(prepared.placeholder, 'Shared_Add');
    assert.deepEqual(prepared.range.start, onCall.position);
    const rename = await connection.sendRequest(lsp.RenameRequest.type, { ...onCall, newName: 'Shared_Sum' });
    assert.deepEqual(Object.keys(rename.changes).sort(), [mainUri, sharedUri].sort());
    for (const edits of Object.values(rename.changes)) {
        assert.ok(edits.length > 0);
        assert.ok(edits.every((edit) => edit.newText === 'Shared_Sum'));
    }
    // Each file's edits run from its end back to its start.
    assert.deepEqual(
        rename.changes[sharedUri].map((edit) => edit.range),
        [...sharedNameRanges].reverse(),
    );
    await assert.rejects(
        connection.sendRequest(lsp.RenameRequest.type, { ...onCall, newName: 'while' }),
        (error) =>
            error.code === -32602 && error.message === 'new name must be a valid non-keyword Squirrel identifier',
    );

    // Symbols: the document's outline and a workspace search.
    const symbols = await connection.sendRequest(lsp.DocumentSymbolRequest.type, mainDocument);
    const total = symbols.find((symbol) => symbol.name === 'Main_Total' && symbol.kind === 12);
    assert.ok(total, `no function Main_Total in ${JSON.stringify(symbols)}`);
    assert.ok(total.selectionRange, 'the outline is not the nested form');
    const found = await connection.sendRequest(lsp.WorkspaceSymbolRequest.type, { query: 'shared_a' });
    assert.ok(found.length > 0);
    assert.equal(found[0].name, 'Shared_Add');
    assert.ok(found.every((symbol) => symbol.name === 'Shared_Add' && symbol.location.uri === sharedUri));
    assert.deepEqual(await connection.sendRequest(lsp.WorkspaceSymbolRequest.type, { query: 'zzzqqq' }), []);

    // Semantic tokens: five numbers per token; the first token is the keyword `global` at the start.
    const tokens = await connection.sendRequest(lsp.SemanticTokensRequest.type, mainDocument);
    assert.equal(tokens.resultId, undefined);
    assert.ok(tokens.data.length > 0 && tokens.data.length % 5 === 0);
    assert.deepEqual(tokens.data.slice(0, 4), [0, 0, 'global'.length, 0]);
    const closedTokens = await connection.sendRequest(lsp.SemanticTokensRequest.type, {
        textDocument: { uri: sharedUri },
    });
    assert.equal(closedTokens, null);

    // Diagnostics after change: a syntax error, then clean again.
    const broken = diagnostics.next((item) => item.uri === mainUri && item.version === 2, 'diagnostics of version 2');
    await connection.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
        textDocument: { uri: mainUri, version: 2 },
        contentChanges: [{ text: brokenText }],
    });
    const brokenDiagnostics = (await broken).diagnostics;
    assert.ok(brokenDiagnostics.some((item) => item.severity === 1 && item.source === 'tarnwick'));

    const unformatted = diagnostics.next((item) => item.uri === mainUri && item.version === 3, 'diagnostics of version 3');
    await connection.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
        textDocument: { uri: mainUri, version: 3 },
        contentChanges: [{ text: unformattedText }],
    });
    assert.deepEqual((await unformatted).diagnostics, []);

    // Formatting: one edit over the whole document, then nothing left to do.
    const formattingOptions = { tabSize: 8, insertSpaces: true };
    const edits = await connection.sendRequest(lsp.DocumentFormattingRequest.type, {
        ...mainDocument,
        options: formattingOptions,
    });
    assert.equal(edits.length, 1);
    assert.deepEqual(edits[0].range, wholeRange(unformattedText));
    const formatted = edits[0].newText;
    assert.ok(formatted.includes('\tint total = Shared_Add( 1, 2 )\n'), `unexpected layout:\n${formatted}`);
    assert.ok(formatted.endsWith('}\n'));
    await connection.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
        textDocument: { uri: mainUri, version: 4 },
        contentChanges: [{ text: formatted }],
    });
    assert.deepEqual(
        await connection.sendRequest(lsp.DocumentFormattingRequest.type, { ...mainDocument, options: formattingOptions }),
        [],
    );

    // A document that does not parse is not formatted: an error log message and a null answer.
    await connection.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
        textDocument: { uri: mainUri, version: 5 },
        contentChanges: [{ text: brokenText }],
    });
    const formatError = logs.next((item) => item.type === 1, 'the formatting error log message');
    assert.equal(
        await connection.sendRequest(lsp.DocumentFormattingRequest.type, { ...mainDocument, options: formattingOptions }),
        null,
    );
    assert.ok((await formatError).message.length > 0);

    // Close: the document's diagnostics are cleared, without a version.
    const closed = diagnostics.next(
        (item) => item.uri === mainUri && item.version === undefined && item.diagnostics.length === 0,
        'the cleared diagnostics after didClose',
    );
    await connection.sendNotification(lsp.DidCloseTextDocumentNotification.type, mainDocument);
    await closed;
    assert.equal(await connection.sendRequest(lsp.HoverRequest.type, onCall), null);

    await connection.sendRequest(lsp.ShutdownRequest.type);
    await connection.sendNotification(lsp.ExitNotification.type);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
