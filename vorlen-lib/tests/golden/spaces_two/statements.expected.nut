// Control statements and their bodies.
global function Statements_Init

void function Statements_Init()
{
  local count = 0
  if ( count > 1 )
    Print( "one" )
  else if ( count > 2 )
  {
    Print( "two" )
  }
  else
  {
    Print( "many" )
  }

  while ( count < 10 )
    count++
  do
  {
    count--
  }
  while ( count > 0 )
  for ( local i = 0; i < 3; i++ )
  {
    count += i
  }
  for ( ; ; )
    break
  foreach ( index, value in [ 1, 2, 3 ] )
    Print( value )
  foreach ( int index, string value in GetNames() )
  {
    Print( index + ": " + value )
  }

  switch ( count )
  {
    case 0:
    case 1:
      Print( "small" )
      break
      // the rest

    case SOME_VERY_LONG_CONSTANT_NAME:
      Print( "large" )

    default:
      break
  }

  try
  {
    Risky()
  }
  catch ( error )
  {
    Print( error )
  }
  thread DoLater( 1.0 )
  delaythread( 0.5 ) DoLater( 2.0 )
  waitthread DoLater( 3.0 )
  wait 1.0
  if (
    count > 0 && SomeRatherLongFunctionName( count, "with an argument" ) &&
    AnotherCheckThatIsLong( count ) && YetAnotherCondition( count )
  )
    return
  return count
}

int function Empty()
{
}
