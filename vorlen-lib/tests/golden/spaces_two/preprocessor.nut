#if SERVER
global function Server_Init
#elseif CLIENT
global function Client_Init
#endif

void function Shared()
{
	#if SERVER
		ServerOnly()
	#else
		ClientOnly()
	#endif
	local x = [
		1,
		#if SERVER
			2,
		#endif
		3
	]
}
