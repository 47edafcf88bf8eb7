#!/usr/bin/env python3
"""Rules of the native sources that the compiler cannot enforce on its own.

  nodiscard   every function that returns an error result (std::expected,
              or an alias of it such as Reply) is declared [[nodiscard]], so
              that -Werror=unused-result refuses a dropped error
  crypto      OpenSSL and libsodium are included only under src/crypto, and
              libsodium's memory functions (wiping, constant-time comparison)
              under src/memory
  paths       the data folder and the runtime folder are read from the
              environment only by the resolver (src/paths/resolver.cpp), and
              no test or benchmark changes HOME or XDG_* with setenv (a line
              that must, such as one in a child process that tests a missing
              session bus, says so with "source-rules: allow")
  try         an error passed up unchanged is passed with TRY
              (src/util/result.h), never by hand as
              `if (!x) return std::unexpected(x.error());`; a check that must
              come after a clean-up step (a wipe, a reset, an unlink) stays and
              says so with "source-rules: allow" on its line or the line before
  handed-on   nor is one handed by hand to a callback, as in
              `reply(std::unexpected(x.error()))` or
              `finish(reader, std::unexpected(x.error()))`: a handler returns
              its result (TRY inside) to the one caller that answers, which
              hands an error on with error_of (src/util/result.h); the same
              mark lets a call after a clean-up step stand
  layers      a folder of src/ includes only folders ranked below it (RANKS,
              top first; folders of one rank do not include each other), and
              every folder of src/ has a rank; a folder inside another
              (app/channel) counts as a folder of its own when it is ranked

Usage: source_rules.py [--fix] [ROOT]. With --fix, missing [[nodiscard]]
attributes are added in place. Prints the include edges between the folders
of src/, then every breach; exits 1 when there is one.
"""
import os
import re
import sys

SOURCE_DIRS = ["src", "tools", "tests", "bench", "fuzz"]
NATIVE = (".h", ".cpp")


def files(root, dirs):
    for d in dirs:
        for base, _, names in os.walk(os.path.join(root, d)):
            if "node_modules" in base:
                continue
            for n in sorted(names):
                if n.endswith(NATIVE):
                    yield os.path.join(base, n)


def error_result_types(root):
    """std::expected and every alias of it declared in the tree."""
    names = {"std::expected"}
    alias = re.compile(r"\busing\s+(\w+)\s*=\s*std::expected\s*<")
    for path in files(root, SOURCE_DIRS):
        with open(path, encoding="utf-8") as f:
            for m in alias.finditer(f.read()):
                names.add(m.group(1))
    return names


def skip_template_args(line, i):
    """Index just past the balanced <...> that starts at line[i] == '<', or -1."""
    depth = 0
    while i < len(line):
        c = line[i]
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return -1


SPECIFIERS = ("static", "inline", "virtual", "constexpr", "explicit")
NAME = re.compile(r"\s+(~?[A-Za-z_][\w:]*(?:operator\W+)?)\s*\(")


def returns_error_result(line, types):
    """The function name when `line` starts a function declaration whose
    return type is an error result, else None."""
    text = line.strip()
    if text.startswith(("//", "*", "#", "return", "friend", "using", "typedef")):
        return None
    if text.startswith("[[nodiscard]]"):
        text = text[len("[[nodiscard]]"):].lstrip()
    words = text.split()
    while words and words[0] in SPECIFIERS:
        text = text[len(words[0]):].lstrip()
        words = words[1:]
    for t in sorted(types, key=len, reverse=True):
        if not text.startswith(t):
            continue
        rest = text[len(t):]
        if t == "std::expected":
            if not rest.startswith("<"):
                return None
            end = skip_template_args(rest, 0)
            if end < 0:
                return None
            rest = rest[end:]
        elif rest[:1] not in (" ", "\t"):
            return None
        m = NAME.match(rest)
        if not m:
            return None
        name = m.group(1)
        # A local `std::expected<...> value(args);` reads like a declaration:
        # a name with no '(' parameters that look like types is still taken,
        # so such locals are written with '=' in this tree.
        return name
    return None


def check_nodiscard(root, fix):
    types = error_result_types(root)
    breaches = []
    declared = set()  # names declared [[nodiscard]] in a header
    candidates = []
    for path in files(root, SOURCE_DIRS):
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        for i, line in enumerate(lines):
            name = returns_error_result(line, types)
            if name is None:
                continue
            marked = "[[nodiscard]]" in line or (i > 0 and lines[i - 1].strip().endswith("[[nodiscard]]"))
            if marked and path.endswith(".h"):
                declared.add(name.split("::")[-1])
            candidates.append((path, i, name, marked))
    edits = {}
    for path, i, name, marked in candidates:
        if marked:
            continue
        # A definition whose declaration in a header carries the attribute.
        if path.endswith(".cpp") and "::" in name and name.split("::")[-1] in declared:
            continue
        if path.endswith(".cpp") and name.split("::")[-1] in declared and not is_local_definition(path, i):
            continue
        breaches.append(f"{os.path.relpath(path, root)}:{i + 1}: {name} returns an error result without [[nodiscard]]")
        edits.setdefault(path, []).append(i)
    if fix:
        # Headers first: a definition whose header now carries the attribute
        # needs none of its own.
        header_edits = {p: r for p, r in edits.items() if p.endswith(".h")}
        if header_edits and header_edits != edits:
            apply_fix(header_edits)
            return check_nodiscard(root, fix)
        apply_fix(edits)
        return []
    return breaches


def apply_fix(edits):
    if True:
        for path, rows in edits.items():
            with open(path, encoding="utf-8") as f:
                lines = f.read().split("\n")
            for i in rows:
                indent = len(lines[i]) - len(lines[i].lstrip())
                lines[i] = lines[i][:indent] + "[[nodiscard]] " + lines[i][indent:]
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(lines))


def is_local_definition(path, row):
    """Whether the function at `row` of a .cpp file sits in an anonymous
    namespace (declared nowhere else)."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")[:row]
    depth = 0
    anon = []
    for line in lines:
        code = line.split("//")[0]
        if re.match(r"\s*namespace\s*\{", code):
            anon.append(depth)
        depth += code.count("{") - code.count("}")
        while anon and depth <= anon[-1]:
            anon.pop()
    return bool(anon)


CRYPTO_INCLUDE = re.compile(r"#\s*include\s*<(openssl/[^>]+|sodium\.h|sodium/[^>]+)>")


MEMORY_INCLUDE = re.compile(r"#\s*include\s*<sodium\.h>")


def check_crypto(root):
    breaches = []
    for path in files(root, ["src", "tools", "bench", "fuzz"]):
        rel = os.path.relpath(path, root)
        if rel.startswith(os.path.join("src", "crypto") + os.sep):
            continue
        in_memory = rel.startswith(os.path.join("src", "memory") + os.sep)
        with open(path, encoding="utf-8") as f:
            for i, line in enumerate(f, 1):
                m = CRYPTO_INCLUDE.search(line)
                if m and not (in_memory and MEMORY_INCLUDE.search(line)):
                    breaches.append(f"{rel}:{i}: includes <{m.group(1)}> outside src/crypto")
    return breaches


ENV_NAMES = r"\"(HOME|XDG_DATA_HOME|XDG_RUNTIME_DIR)\""
ENV_READ = re.compile(r"\bgetenv\s*\(\s*" + ENV_NAMES)
ENV_WRITE = re.compile(r"\b(setenv|unsetenv|putenv)\s*\(\s*" + ENV_NAMES)


def check_paths(root):
    breaches = []
    resolver = os.path.join("src", "paths", "resolver.cpp")
    for path in files(root, SOURCE_DIRS):
        rel = os.path.relpath(path, root)
        with open(path, encoding="utf-8") as f:
            for i, line in enumerate(f, 1):
                if "source-rules: allow" in line:
                    continue
                if ENV_READ.search(line) and rel != resolver:
                    breaches.append(f"{rel}:{i}: reads the data or runtime folder from the environment "
                                    "outside the resolver")
                if ENV_WRITE.search(line):
                    breaches.append(f"{rel}:{i}: changes the environment's data or runtime folder; "
                                    "hand a FixedAppPathsResolver to the code instead")
    return breaches


ALLOW = "source-rules: allow"

# `std::unexpected(x.error())`, also with std::move around x or around
# x.error(), and x reached through . or ->.
OPERAND = r"[A-Za-z_]\w*(?:(?:\.|->)[A-Za-z_]\w*)*"
HAND_WRITTEN_ERROR = (
    r"std::unexpected\(\s*(?:"
    r"std::move\(\s*" + OPERAND + r"\s*\)\s*(?:\.|->)error\(\)"
    r"|std::move\(\s*" + OPERAND + r"\s*(?:\.|->)error\(\)\s*\)"
    r"|" + OPERAND + r"\s*(?:\.|->)error\(\)"
    r")\s*\)")
# `return std::unexpected(x.error());`
BARE_PASS_THROUGH = re.compile(r"\breturn\s+" + HAND_WRITTEN_ERROR + r"\s*;")
# The same error as an argument of a call (a callback, a constructor):
# after the call's "(" or after a ",", on one line or across several.
HANDED_ON = re.compile(r"(?:[\w)\]>]\s*[({]|,)\s*" + HAND_WRITTEN_ERROR + r"\s*[,)}]")
TRY_DEFINITION = os.path.join("src", "util", "result.h")


def marked(lines, row):
    return ALLOW in lines[row] or (row > 0 and ALLOW in lines[row - 1])


def code_of(lines):
    """The lines without their // comments, joined again."""
    return "\n".join(line.split("//")[0] for line in lines)


def error_passing_files(root):
    """(relative path, lines) of every native file the two rules on passing
    errors read: all but the one that defines TRY and error_of."""
    for path in files(root, SOURCE_DIRS):
        rel = os.path.relpath(path, root)
        if rel != TRY_DEFINITION:
            with open(path, encoding="utf-8") as f:
                yield rel, f.read().split("\n")


def check_try(root):
    breaches = []
    for rel, lines in error_passing_files(root):
        for i, line in enumerate(lines):
            code = line.split("//")[0]
            if not BARE_PASS_THROUGH.search(code) or marked(lines, i):
                continue
            breaches.append(f"{rel}:{i + 1}: passes an error up by hand; use TRY (src/util/result.h), or mark a "
                            f"check that must follow a clean-up step with \"{ALLOW}\"")
    return breaches


def check_handed_on(root):
    breaches = []
    for rel, lines in error_passing_files(root):
        code = code_of(lines)
        for m in HANDED_ON.finditer(code):
            row = code.count("\n", 0, m.start() + m.group(0).index("std::unexpected"))
            if marked(lines, row):
                continue
            breaches.append(f"{rel}:{row + 1}: hands an error to a callback by hand; return the result to the one "
                            "caller that answers (TRY inside), which hands it on with error_of (src/util/result.h)")
    return breaches


# The folders of src/, top first. A folder may include the folders of the
# ranks below its own, never one of its own rank or above. A folder inside
# another ("app/channel") is a folder of its own when it has a rank, and the
# one around it may include it only when it ranks below.
RANKS = [
    ["app"],
    ["app/channel"],
    ["commands"],
    ["storage", "cloud_sync", "secure_transfer"],
    ["security", "sharing", "pdf", "export_csv"],
    ["keychain", "paths", "platform", "ids"],
    ["crypto"],
    ["util", "runtime"],
    ["memory"],
]
PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s*"([A-Za-z_][\w/.]*)"')


def folder_of(path, folders):
    """The folder of src/ that `path` (relative to src/) lies in: the
    deepest of `folders` that holds it, or None."""
    found = None
    for folder in folders:
        if path.startswith(folder + "/") and (found is None or len(folder) > len(found)):
            found = folder
    return found


def include_edges(root):
    """{(from, to): [(path, line), ...]} for every include of one folder of
    src/ by another, and the folders found."""
    src = os.path.join(root, "src")
    folders = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    folders += sorted(f for names in RANKS for f in names if "/" in f and os.path.isdir(os.path.join(src, f)))
    edges = {}
    for path in files(src, [f for f in folders if "/" not in f]):
        folder = folder_of(os.path.relpath(path, src).replace(os.sep, "/"), folders)
        with open(path, encoding="utf-8") as f:
            for i, line in enumerate(f, 1):
                m = PROJECT_INCLUDE.match(line)
                target = folder_of(m.group(1), folders) if m else None
                if target is None or target == folder:
                    continue
                edges.setdefault((folder, target), []).append((os.path.relpath(path, root), i))
    return edges, folders


def rank_of(folder):
    for rank, names in enumerate(RANKS):
        if folder in names:
            return rank
    return None


def check_layers(root, out=None):
    edges, folders = include_edges(root)
    breaches = [f"src/{f}: a folder without a rank; give it one in RANKS of tools/lint/source_rules.py"
                for f in folders if rank_of(f) is None]
    if out is not None:
        print("include edges between the folders of src/:", file=out)
    for (src, dst), sites in sorted(edges.items(), key=lambda e: (rank_of(e[0][0]) or 0, e[0])):
        upward = rank_of(src) is not None and rank_of(dst) is not None and rank_of(dst) <= rank_of(src)
        if out is not None:
            print(f"  {src} -> {dst} ({len(sites)} include{'s' if len(sites) != 1 else ''})"
                  f"{'  POINTS UP' if upward else ''}", file=out)
        if upward:
            for path, line in sites:
                breaches.append(f"{path}:{line}: src/{src} includes src/{dst}, which is not ranked below it")
    return breaches


def main(argv):
    fix = "--fix" in argv
    args = [a for a in argv if a != "--fix"]
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), "..", ".."))
    breaches = (check_nodiscard(root, fix) + check_crypto(root) + check_paths(root) + check_try(root) +
                check_handed_on(root) + check_layers(root, sys.stdout))
    for b in breaches:
        print(b)
    if breaches:
        print(f"source_rules: {len(breaches)} breach(es)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
