#!/usr/bin/env bash
# Checks one binary as the build made it, before it is stripped for the
# package: it must be the product (a symbol of its own is there, so that a
# stripped or foreign file cannot pass), hold JUCE once, and carry no JUCE
# plug-in hosting code.
#
# Usage: check-shipped-binary.sh FILE REQUIRED_SYMBOL [FORBIDDEN_PATTERN]
#   REQUIRED_SYMBOL and FORBIDDEN_PATTERN are extended regular expressions
#   over the demangled names of the symbols FILE defines.
set -euo pipefail

file="$1"
required="$2"
forbidden="${3:-}"

fail()
{
    echo "FAIL: $file: $*" >&2
    exit 1
}

[ -f "$file" ] || fail "no such file"

symbols="$(nm -C --defined-only "$file" 2>&1)" || fail "nm cannot read it: $symbols"
grep -Eq -- "$required" <<<"$symbols" \
    || fail "defines no symbol matching '$required': stripped, or not the product's binary"

hosting="$(grep -E 'VST3PluginFormat|VST3PluginInstance|VST3HostContext' <<<"$symbols" || true)"
[ -z "$hosting" ] || fail "holds JUCE's VST3 hosting code ($(wc -l <<<"$hosting") symbols), e.g.
$(head -5 <<<"$hosting")"

# One copy of JUCE: a function of juce_core that every program of ours
# calls through JUCE's start-up code, defined exactly once.
copies="$(grep -Ec ' juce::SystemStats::getJUCEVersion\(\)$' <<<"$symbols" || true)"
[ "$copies" -eq 1 ] || fail "defines juce::SystemStats::getJUCEVersion() $copies times, not once"

if [ -n "$forbidden" ]; then
    extra="$(grep -E -- "$forbidden" <<<"$symbols" || true)"
    [ -z "$extra" ] || fail "holds code it must not ($(wc -l <<<"$extra") symbols matching '$forbidden'), e.g.
$(head -5 <<<"$extra")"
fi

echo "$file: the product's binary, JUCE once, no hosting code"
