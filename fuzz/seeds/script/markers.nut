global function Init

// fmt: off
local grid = [ 1,0,0,
               0,1,0 ]
// fmt: on

#if SERVER
void function Init() { thread Loop( 1.5, "name" ) } // trailing
#elseif CLIENT
void function Init() {}
#endif
