local s = "unterminated
local x = ( ]
} ) {
