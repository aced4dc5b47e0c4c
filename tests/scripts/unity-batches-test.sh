#!/usr/bin/env bash
# Runs scripts/unity-batches.py on small source files: files that define the same file-local name
# (also from different namespaces, where one would silently hide the other), or bring different
# things in under one name, or where one file's header or using-directive shows the other's
# file-local name, never share a batch; names that are not file-local, or that only
# appear inside comments and raw strings, keep no files apart; files whose using-directive or
# macro reaches the files after them come last, together only with files of the same effects;
# main() stays in a batch of its own; no batch is larger than asked.
set -uo pipefail
batches="$(cd "$(dirname "$0")/../.." && pwd)/scripts/unity-batches.py"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

write() { # name, text
    printf '%s\n' "$2" >"$work/$1"
}

write A.cpp 'namespace mx::panels
{
namespace
{
constexpr double kPi = 3.14159265358979;
} // namespace
double half() { return kPi / 2; }
} // namespace mx::panels'
write B.cpp 'namespace
{
constexpr float kPi = 3.1415927f;
} // namespace'
write C.cpp 'void Layout::place()
{
}
int Layout::count = 0;'
write D.cpp 'namespace mx::panels
{
void place()
{
}
} // namespace mx::panels'
write E.cpp 'namespace
{
/* constexpr double kPi = 3; */
const char* kText = R"(
double kPi = 3;
)";
} // namespace'
write F.cpp 'using mx::core::leadingNumber;'
write G.cpp 'using mx::solar::leadingNumber;'
write H.cpp 'using mx::core::leadingNumber;
static int counter = 0;'
write I.cpp 'using namespace mx;'
write L.cpp 'using namespace mx;'
write J.cpp '#define MX_ONCE 1'
write K.cpp '#define MX_LOCAL 1
#undef MX_LOCAL
static int counter2 = 0;'
write M.cpp 'int main(int argc, char** argv)
{
}'
write N.cpp 'namespace
{
constexpr int kRed = 0xFF, kBlue = 0xFF0000;
} // namespace'
write O.cpp 'namespace
{
const std::map<int, int> kBlue = {{1, 2},
                                  {3, 4}};
} // namespace'
# A header's names reach a file at file scope when declared outside any namespace, or through the
# file's using-directive, also by a using-declaration inside the namespace it names.
write house.h 'namespace road
{
inline int roofPoint(double x)
{
    return 0;
}
} // namespace road
namespace test
{
using road::roofPoint;
} // namespace test
int panelCount();'
write P.cpp '#include "house.h"
using namespace test;'
write Q.cpp 'namespace
{
int roofPoint(double x)
{
    return 1;
}
} // namespace'
write R.cpp 'namespace
{
int panelCount = 0;
} // namespace'
write S.cpp '#include "house.h"'
write T.cpp 'namespace
{
int other = 0;
} // namespace'

out="$(cd "$work" && python3 "$batches" 16 A.cpp B.cpp C.cpp D.cpp E.cpp F.cpp G.cpp H.cpp I.cpp J.cpp K.cpp L.cpp M.cpp N.cpp O.cpp)" || {
    echo "unity-batches.py failed"
    exit 1
}
batchOf() { awk -F'\t' -v f="$1" '$2 == f { print $1 }' <<<"$out"; }

expect() { # apart|together, file, file, why
    local a b
    a="$(batchOf "$2")" b="$(batchOf "$3")"
    if [ -z "$a" ] || [ -z "$b" ]; then
        echo "$2 or $3 has no batch:"; echo "$out"; failures=$((failures + 1))
    elif { [ "$1" = apart ] && [ "$a" = "$b" ]; } || { [ "$1" = together ] && [ "$a" != "$b" ]; }; then
        echo "$2 and $3 should be $1 ($4):"; echo "$out"; failures=$((failures + 1))
    fi
}

expect apart A.cpp B.cpp "kPi in two files, in different namespaces"
expect together A.cpp C.cpp "members defined outside their class are not file-local"
expect together A.cpp D.cpp "a named namespace's function is not file-local"
expect together A.cpp E.cpp "kPi only in a comment and a raw string"
expect apart F.cpp G.cpp "one name for two different things"
expect together F.cpp H.cpp "the same thing under the same name"
expect apart I.cpp J.cpp "each reaches the files after it, differently"
expect together I.cpp L.cpp "the same using-directive twice"
expect together A.cpp K.cpp "a macro undefined again reaches no further"
expect apart M.cpp C.cpp "main() stays alone, so a program with its own main() never pulls it in"
expect apart N.cpp O.cpp "kBlue, the second declarator of a line"

# The files that reach on close their batch.
for reaching in I.cpp J.cpp L.cpp; do
    batch="$(batchOf "$reaching")"
    after="$(awk -F'\t' -v b="$batch" -v f="$reaching" '$1 == b && seen { print $2 } $2 == f { seen = 1 }' <<<"$out")"
    if [ -n "$(grep -vxE 'I.cpp|J.cpp|L.cpp' <<<"$after")" ]; then
        echo "$reaching should close its batch:"; echo "$out"; failures=$((failures + 1))
    fi
done

out="$(cd "$work" && python3 "$batches" 16 P.cpp Q.cpp R.cpp S.cpp T.cpp)" || {
    echo "unity-batches.py failed"
    exit 1
}
expect apart P.cpp Q.cpp "roofPoint, reached through a using-directive and a using-declaration in a header"
expect apart R.cpp S.cpp "panelCount, declared by a header outside any namespace"
expect together P.cpp T.cpp "a header that declares none of the file-local names"

largest="$(cd "$work" && python3 "$batches" 3 C.cpp D.cpp E.cpp F.cpp H.cpp K.cpp | cut -f1 | sort | uniq -c | sort -rn | awk 'NR == 1 { print $1 }')"
if [ "$largest" != 3 ]; then
    echo "batches of 3 asked, the largest holds $largest"; failures=$((failures + 1))
fi

if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all unity batch checks behaved"
