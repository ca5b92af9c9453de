untyped
globalize_all_functions

struct Entry { int id = 0, array<string> names, table<string, int> ornull counts }
typedef Callback void functionref( entity, vector = <0, 0, 0>, ... )
enum Mode { A = 1 << 2, B, C = "c" }
const float RATE = 0.5e-2

struct { Callback ornull onDone } file

void function Run( Entry e, Callback cb ) {
	foreach ( int i, string n in e.names ) {
		switch ( i ) { case 0: continue; default: break }
	}
	local f = function( a, b = 2 ) : ( e ) { return a <=> b }
	delaythread( 0.1 ) cb( null, <1, 2, 3> )
	waitthread Run( e, cb )
	expect int( e.id )
}
