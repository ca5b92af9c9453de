#pragma once

namespace ostrel
{

// The visitor of several lambdas, one per alternative of a variant.
template <class... Fs> struct Overloaded : Fs...
{
    using Fs::operator()...;
};

template <class... Fs> Overloaded(Fs...) -> Overloaded<Fs...>;

} // namespace ostrel
