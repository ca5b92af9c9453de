-- Headless Neovim (0.7) as the client of tarnwick_lsp: opens a document of a generated workspace, receives its
-- diagnostics, fixes it, formats it through the server and checks the buffer's text.
--
-- Run: TARNWICK_LSP=<path to tarnwick_lsp> nvim --headless -u NONE -i NONE -n -c "luafile neovim_test.lua"
-- Neovim exits with status 0 when every check holds, else 1.

-- How long one awaited event may take before the test gives up; a guard against a hung server only.
local patience = 60000

local broken_lines = { "int function Demo_Total(", "{" }
local unformatted_lines = {
  "global function Demo_Total",
  "int function Demo_Total()",
  "{",
  "    int total = 1+2",
  "        return total",
  "}",
}
local formatted_lines = {
  "global function Demo_Total",
  "int function Demo_Total()",
  "{",
  "\tint total = 1 + 2",
  "\treturn total",
  "}",
}

local function check(condition, message)
  if not condition then
    error(message, 2)
  end
end

local function write_file(path, lines)
  local file = assert(io.open(path, "wb"))
  file:write(table.concat(lines, "\n") .. "\n")
  file:close()
end

local function error_count(bufnr)
  return #vim.diagnostic.get(bufnr, { severity = vim.diagnostic.severity.ERROR })
end

local function run()
  local server = os.getenv("TARNWICK_LSP")
  check(server ~= nil and server ~= "", "TARNWICK_LSP must name the server program")

  local root = vim.fn.tempname()
  vim.fn.mkdir(root .. "/scripts", "p")
  write_file(root .. "/scripts/shared.nut", { "global function Shared_One", "", "int function Shared_One()", "{", "\treturn 1", "}" })
  local document = root .. "/scripts/demo.nut"
  write_file(document, broken_lines)

  local logs = {}
  local exit_code
  local client_id = vim.lsp.start_client({
    name = "tarnwick",
    cmd = { server },
    root_dir = root,
    handlers = {
      ["window/logMessage"] = function(_, params)
        table.insert(logs, params)
      end,
    },
    on_exit = function(code)
      exit_code = code
    end,
  })
  check(client_id ~= nil, "the client did not start")

  vim.cmd("edit " .. vim.fn.fnameescape(document))
  local bufnr = vim.api.nvim_get_current_buf()
  check(vim.lsp.buf_attach_client(bufnr, client_id), "the buffer did not attach")

  -- The opened document does not parse: its diagnostics carry an error from the server.
  check(vim.wait(patience, function()
    return error_count(bufnr) > 0
  end, 20), "no error diagnostics for the broken document")
  local first = vim.diagnostic.get(bufnr, { severity = vim.diagnostic.severity.ERROR })[1]
  check(first.source == "tarnwick", "diagnostic source " .. tostring(first.source))

  local client = vim.lsp.get_client_by_id(client_id)
  check(client.server_capabilities.documentFormattingProvider == true, "formatting is not announced")
  local function indexed()
    for _, entry in ipairs(logs) do
      if entry.message == "tarnwick language server initialized (2 files indexed)" then
        return true
      end
    end
    return false
  end
  check(vim.wait(patience, indexed, 20), "no start-up message counting the two files: " .. vim.inspect(logs))

  -- Fixed in the editor: the change reaches the server and the diagnostics clear.
  vim.api.nvim_buf_set_lines(bufnr, 0, -1, false, unformatted_lines)
  check(vim.wait(patience, function()
    return #vim.diagnostic.get(bufnr) == 0
  end, 20), "diagnostics did not clear: " .. vim.inspect(vim.diagnostic.get(bufnr)))

  -- Formatting through the server rewrites the buffer.
  vim.lsp.buf.formatting_sync(nil, patience)
  local lines = vim.api.nvim_buf_get_lines(bufnr, 0, -1, false)
  check(vim.deep_equal(lines, formatted_lines), "buffer after formatting: " .. vim.inspect(lines))

  -- Formatting again changes nothing.
  vim.lsp.buf.formatting_sync(nil, patience)
  lines = vim.api.nvim_buf_get_lines(bufnr, 0, -1, false)
  check(vim.deep_equal(lines, formatted_lines), "buffer after formatting twice: " .. vim.inspect(lines))

  client.stop()
  check(vim.wait(patience, function()
    return exit_code ~= nil
  end, 20), "the server did not exit")
  check(exit_code == 0, "server exit status " .. tostring(exit_code))
  vim.fn.delete(root, "rf")
end

local ok, failure = xpcall(run, debug.traceback)
if ok then
  io.stdout:write("tarnwick_lsp neovim walk passed\n")
  vim.cmd("qall!")
else
  io.stderr:write("neovim end-to-end test failed: " .. tostring(failure) .. "\n")
  vim.cmd("cquit 1")
end
