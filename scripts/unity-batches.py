#!/usr/bin/env python3
"""Splits the sources of one target into unity batches in which no two files meet by name.

A unity build (MX_UNITY, see the root CMakeLists.txt) compiles each batch of a target's sources as
one translation unit. The names a file keeps to itself (an anonymous namespace, static, a macro
left defined) then meet the other files' names: the same name twice is a compile error, and a
name in an inner namespace silently hides another file's (a float constant standing in for a
double one of the same name). So two files that both define such a name never share a batch; nor
do two files whose file-scope using-declarations bring in different things under one name, or
such a using-declaration and another file's own definition of that name, nor a file's own name
and a name the other file sees from its headers at file scope (declared there outside any
namespace, or brought in by the other file's using-directives: the headers are read, up to the
namespaces those directives name, the using-declarations and directives inside them followed).
Files whose effects
reach the files after them (a using-directive or a macro left defined) come last in their batch,
and share it only with files of the same effects. A file that defines main() gets a batch of its own: a program
that links the library with a main() of its own must not pull it in with other code.

Usage: unity-batches.py <batch size> <source>...
Prints one line per source, in the order the target should list them: the batch number, a tab,
the source; then one line per header read: "h", a tab, the header. Each source goes into the first batch it fits, in the order given.

The code is clang-formatted: namespace bodies are not indented, so the names a file defines at
namespace scope start at column 0, and a namespace ends with its "} // namespace" comment.
"""

import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# Where an #include "..." is looked for after the including file's own folder.
INCLUDE_DIRS = [ROOT / "src", ROOT / "tests", ROOT]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)

KEYWORD_NAME = re.compile(r"^(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(?:alignas\([^)]*\)\s+)?(\w+)")
ALIAS = re.compile(r"^using\s+(\w+)\s*=")
USING_DECLARATION = re.compile(r"^using\s+((?:::)?[\w:]*::(\w+))\s*;")
USING_DIRECTIVE = re.compile(r"^using\s+namespace\b")
MACRO = re.compile(r"^#\s*define\s+(\w+)")
UNDEF = re.compile(r"^#\s*undef\s+(\w+)")
NAMESPACE_OPEN = re.compile(r"^(?:inline\s+)?namespace\b\s*([\w:]*)\s*(\{)?\s*$")
NAMESPACE_CLOSE = re.compile(r"^\}\s*//\s*namespace")
# Lines at column 0 that declare no name of their own.
SKIP = re.compile(
    r"^(?:[{}#/\s)]|template\b|using\b|typedef\b|extern\b|friend\b|static_assert\b|TEST|Q_|BENCHMARK|\[\[|"
    r"public:|private:|protected:)"
)
NOT_NAMES = {"const", "constexpr", "static", "inline", "noexcept", "override", "final"}


def first_cut(statement):
    """Where the declared name of a statement ends: the first "(", "{", "=", "[", ";" or ","
    outside template arguments, past an operator's own signs; None when there is none."""
    depth, i = 0, 0
    while i < len(statement):
        m = re.compile(r"\boperator\b\s*([^\s(]+|\(\))\s*").match(statement, i)
        if m and (i == 0 or not statement[i - 1].isalnum()):
            i = m.end()
            continue
        c = statement[i]
        if c == "<":
            depth += 1
        elif c == ">":
            depth = max(0, depth - 1)
        elif depth == 0 and c in "({=[;,":
            return i
        i += 1
    return None


def declared_names(statement):
    """The names a declaration or definition at column 0 introduces (a statement that goes on
    over indented lines comes joined): one for a type, a function or an alias, one per declarator
    for variables ("constexpr int kA = 1, kB = 2;" gives kA and kB)."""
    for pattern in (KEYWORD_NAME, ALIAS):
        m = pattern.match(statement)
        if m:
            return [m.group(1)]
    if SKIP.match(statement):
        return []
    # A function: the name before its first parenthesis; a variable: before "=", "{", "[", ";" or
    # ",". Template arguments may hold commas, and an operator's name its own signs.
    at = first_cut(statement)
    cut = re.compile(r"[({=\[;,]").match(statement, at) if at is not None else None
    head = statement[:at] if at is not None else statement
    m = re.search(r"(\w+\s*::\s*)?(operator\s*\S+|~?\w+)\s*$", head)
    # A qualified name defines a member or a namespace's function declared elsewhere.
    if not m or m.group(1) or m.group(2) in NOT_NAMES:
        return []
    names = [m.group(2)]
    if cut and cut.group(0) == "(":
        return names
    # Further declarators follow commas outside brackets.
    depth = 0
    rest = statement[cut.start() :] if cut else ""
    for i, c in enumerate(rest):
        if c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth = max(0, depth - 1)
        elif c == ";" and depth == 0:
            break
        elif c == "," and depth == 0:
            more = re.match(r"\s*\**\s*&?\s*(\w+)", rest[i + 1 :])
            if more:
                names.append(more.group(1))
    return names


TOKEN = re.compile(r'R"([^()\\ ]{0,16})\(|/\*|//|"|\'')


def code_only(text):
    """The text with block comments, string and character literals blanked; line breaks kept."""
    out = []
    i, n = 0, len(text)
    while True:
        m = TOKEN.search(text, i)
        if not m:
            out.append(text[i:])
            return "".join(out)
        out.append(text[i : m.start()])
        token = m.group(0)
        if token.startswith('R"'):
            end = text.find(")" + m.group(1) + '"', m.end())
            end = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + "\n" * text.count("\n", m.start(), end))
        elif token == "/*":
            end = text.find("*/", m.end())
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", m.start(), end))
        elif token == "//":
            # Kept: a namespace's end is known by its "} // namespace" comment.
            end = text.find("\n", m.start())
            end = n if end < 0 else end
            out.append(text[m.start() : end])
        else:
            j = m.end()
            while j < n and text[j] != token and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            end = j + 1
            out.append(token * 2)
        i = end


def included(path):
    """The project headers path includes directly (those found)."""
    try:
        text = Path(path).read_text(encoding="utf-8", errors="replace")
    except OSError:
        return []
    found = []
    for name in INCLUDE.findall(text):
        for folder in [Path(path).parent] + INCLUDE_DIRS:
            candidate = folder / name
            if candidate.is_file():
                found.append(str(candidate.resolve()))
                break
    return found


def last_component(namespace):
    return namespace.split("::")[-1] if namespace else ""


class Header:
    """What a header declares: the names at file scope (outside any named namespace) and, by the
    innermost name of each named namespace, the names declared in it, the names its
    using-declarations bring in and the namespaces its using-directives name. A using-directive at
    file scope reaches every file that includes the header."""

    _read = {}

    @classmethod
    def of(cls, path):
        if path not in cls._read:
            cls._read[path] = cls(path)
        return cls._read[path]

    def __init__(self, path):
        self.includes = included(path)
        self.names = {}  # innermost namespace name ("" at file scope) -> names
        self.directives = {}  # innermost namespace name ("" at file scope) -> namespaces named
        try:
            text = Path(path).read_text(encoding="utf-8", errors="replace")
        except OSError:
            return
        stack = []  # innermost name of each open namespace; an anonymous one keeps its enclosing
        pending = None
        lines = code_only(text).split("\n")
        for number, line in enumerate(lines):
            here = stack[-1] if stack else ""
            if pending is not None:
                if line.strip() == "{":
                    stack.append(pending)
                    pending = None
                    continue
                pending = None
            m = NAMESPACE_OPEN.match(line)
            if m:
                inner = last_component(m.group(1)) or here
                if m.group(2):
                    stack.append(inner)
                else:
                    pending = inner
                continue
            if NAMESPACE_CLOSE.match(line):
                if stack:
                    stack.pop()
                continue
            if not line or line[0].isspace():
                continue
            m = re.match(r"^using\s+namespace\s+([\w:]+)\s*;", line)
            if m:
                self.directives.setdefault(here, set()).add(last_component(m.group(1).lstrip(":")))
                continue
            m = USING_DECLARATION.match(line)
            if m:
                self.names.setdefault(here, set()).add(m.group(2))
                continue
            statement = line[len("static ") :] if line.startswith("static ") else line
            for more in lines[number + 1 : number + 20]:
                if ";" in statement or "(" in statement.split("=")[0] or not more[:1].isspace():
                    break
                statement += " " + more.strip()
            self.names.setdefault(here, set()).update(declared_names(statement))


def visible_names(path, directives):
    """The names a file sees at file scope from the project headers it includes (directly or
    not), its own using-directives (the namespaces' innermost names) included."""
    headers, todo = set(), included(path)
    while todo:
        header = todo.pop()
        if header not in headers:
            headers.add(header)
            todo.extend(Header.of(header).includes)
    reached, todo = set(), [""] + list(directives)
    while todo:
        namespace = todo.pop()
        if namespace in reached:
            continue
        reached.add(namespace)
        for header in headers:
            todo.extend(Header.of(header).directives.get(namespace, ()))
    names = set()
    for header in headers:
        for namespace in reached:
            names |= Header.of(header).names.get(namespace, set())
    return names


class Source:
    """What one file brings into a batch."""

    def __init__(self, path):
        self.path = path
        self.own = set()  # names the file defines for itself
        self.used = {}  # name -> what a file-scope using-declaration brings in
        self.effects = set()  # using-directives and macros left defined: they reach later files
        self.has_main = False
        self.directives = set()  # innermost names of the namespaces its using-directives name
        self._read()
        self.visible = visible_names(path, self.directives)

    def _read(self):
        macros, undefined = set(), set()
        stack = []  # one entry per open namespace: True when anonymous
        pending = None  # a "namespace x" line whose "{" follows on the next line
        try:
            text = Path(self.path).read_text(encoding="utf-8", errors="replace")
        except OSError:
            return
        lines = code_only(text).split("\n")
        for number, line in enumerate(lines):
            if pending is not None:
                if line.strip() == "{":
                    stack.append(pending)
                    pending = None
                    continue
                pending = None
            m = NAMESPACE_OPEN.match(line)
            if m:
                if m.group(2):
                    stack.append(m.group(1) == "")
                else:
                    pending = m.group(1) == ""
                continue
            if NAMESPACE_CLOSE.match(line):
                if stack:
                    stack.pop()
                continue
            m = MACRO.match(line)
            if m:
                macros.add(m.group(1))
                continue
            m = UNDEF.match(line)
            if m:
                undefined.add(m.group(1))
                continue
            if not line or line[0].isspace():
                continue
            if USING_DIRECTIVE.match(line):
                self.effects.add(" ".join(line.split()))
                m = re.match(r"^using\s+namespace\s+([\w:]+)", line)
                if m:
                    self.directives.add(last_component(m.group(1).lstrip(":")))
                continue
            m = USING_DECLARATION.match(line)
            if m:
                if not stack or any(stack):  # at file scope or in an anonymous namespace
                    self.used[m.group(2)] = m.group(1).lstrip(":")
                continue
            if re.match(r"^int\s+main\s*\(", line):
                self.has_main = True
            static = line.startswith("static ")
            if static or any(stack):
                statement = line[len("static ") :] if static else line
                # A variable's declarators may go on over indented lines, up to its ";".
                for more in lines[number + 1 : number + 20]:
                    if ";" in statement or "(" in statement.split("=")[0] or not more[:1].isspace():
                        break
                    statement += " " + more.strip()
                self.own.update(declared_names(statement))
        left = macros - undefined
        self.own |= left
        self.effects |= {"#define " + name for name in left}

    def meets(self, other):
        """True when the two files may not share a batch."""
        if self.has_main or other.has_main or self.own & other.own:
            return True
        if self.own & other.visible or other.own & self.visible:
            return True
        if self.effects and other.effects and self.effects != other.effects:
            return True
        for a, b in ((self, other), (other, self)):
            for name, target in a.used.items():
                if name in b.own or b.used.get(name, target) != target:
                    return True
        return False


def batches(sources, size):
    """Batches of at most size sources, none holding two that meet; in the sources' order."""
    placed = []
    for source in sources:
        for batch in placed:
            if len(batch) < size and not any(source.meets(other) for other in batch):
                batch.append(source)
                break
        else:
            placed.append([source])
    return placed


def main():
    if len(sys.argv) < 2 or not sys.argv[1].isdigit() or int(sys.argv[1]) < 1:
        print(__doc__.strip().split("\n\n")[2], file=sys.stderr)
        return 2
    size = int(sys.argv[1])
    for number, batch in enumerate(batches([Source(p) for p in sys.argv[2:]], size)):
        # The files whose effects reach on come after the others of their batch.
        for source in sorted(batch, key=lambda s: bool(s.effects)):
            print(f"{number}\t{source.path}")
    # The batches depend on these headers too.
    for header in sorted(Header._read):
        print(f"h\t{header}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
