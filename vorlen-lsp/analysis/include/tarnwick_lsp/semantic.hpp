#pragma once

// The semantic model of a document: declarations, references, calls, value sources and signatures.
#include "tarnwick_lsp/semantic/analyze.hpp"
#include "tarnwick_lsp/semantic/declaration.hpp"
#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/semantic/extent.hpp"
#include "tarnwick_lsp/semantic/signature.hpp"
#include "tarnwick_lsp/semantic/value.hpp"
