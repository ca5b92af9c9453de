// Definitions.
global const int MAX_COUNT = 10
const float SCALE = 1.50
global enum eKind { NONE, FIRST = 1, SECOND = 2, }
enum eBare { A B C }
global struct ItemData { int id, string name = "none", array<int> values }
struct Empty {}
typedef ItemList array<ItemData>
global typedef Callback void functionref( entity, int )

class Base { value = 0; constructor() { value = 1 } function Get() { return value } }
class Derived extends Base {
	</ label = "derived" />
	extra = null
	static count = 0

	function constructor( a, b ) { base.constructor() }
}

function Base::Helper( x ) { return x * 2 }
function Derived::constructor() {}

struct {
	table<entity, ItemData> items
	int total
} file
