class Base extends Root </ doc = "base" />
{
	static count = 0
	items = null
	constructor( n ) { base.constructor(); this.items = [ n, 'x', 0x1F, 017 ] }
	function Get() { return this.items[ 0 ] ? this.items.len() : -1 }
	</ hidden = true />
	function _tostring() { return @"verbatim ""quoted"" text" + $"{count}" }
}

try { throw "oops" } catch ( e ) { print( e ) } /* block
comment */
do { i++ } while ( i < 10 && !( i % 3 == 0 ) || typeof i == "integer" )
for ( local i = 0; i < 10; i += 2 ) ;
local t = { a = 1, [ "b" ] = 2, function c() {}, "json": 3 }
delete t.a; local c = clone t; resume g; yield 1
