/* A block comment
   over two lines */
global function Comments_Init // the entry

// A long line comment that goes on and on well past the column limit so that it has to be wrapped into lines of about equal length.
void function Comments_Init()
{
	// first
	local a = 1 // trailing
	local b = /* inline */ 2


	// after blank lines
	Call( a, // after the first argument
		b )
	{
		// only a comment
	}
	if ( a ) // after the head
	{
		b++
	}
	// before the brace
}
