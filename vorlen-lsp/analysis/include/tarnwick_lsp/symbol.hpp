#pragma once

// Document symbols and the workspace symbol search over them.
#include "tarnwick_lsp/symbol/document_symbol.hpp"
#include "tarnwick_lsp/symbol/extract.hpp"
#include "tarnwick_lsp/symbol/workspace.hpp"
