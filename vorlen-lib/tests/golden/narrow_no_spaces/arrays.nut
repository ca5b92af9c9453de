void function Arrays()
{
	local short = [1, 2, 3]
	local signs = [alpha, -beta, (gamma), [delta]]
	local long = ["a rather long string", "another rather long string", "and a third string"]
	local nested = [[1, 2], [3, 4], { a = 1, b = 2 }]
	local empty = []
	local broken = [first_long_element_name, -second_long_element_name, (third_long_element_name), [fourth]]
	Call( [ one, two ], { key = "value" } )
}
