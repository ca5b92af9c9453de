#pragma once

// Every record of the syntax tree.
#include "ostrel/ast/class.hpp"
#include "ostrel/ast/control.hpp"
#include "ostrel/ast/definition.hpp"
#include "ostrel/ast/enum.hpp"
#include "ostrel/ast/expression.hpp"
#include "ostrel/ast/function.hpp"
#include "ostrel/ast/global.hpp"
#include "ostrel/ast/identifier.hpp"
#include "ostrel/ast/list.hpp"
#include "ostrel/ast/program.hpp"
#include "ostrel/ast/slot.hpp"
#include "ostrel/ast/statement.hpp"
#include "ostrel/ast/struct.hpp"
#include "ostrel/ast/struct_property.hpp"
#include "ostrel/ast/type.hpp"
#include "ostrel/ast/variable.hpp"
