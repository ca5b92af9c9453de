void function Disabled()
{
	a(  1 )
	// fmt: off
	local   table = {
		a   = 1,   b = 2
	}
	// fmt: on
	b(  2 )
}

// fmt: off
const   X   =   1
