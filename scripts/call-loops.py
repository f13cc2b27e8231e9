#!/usr/bin/python3
"""Finds loops of calls between the files of the given folders.

Each .cpp of the folders and of the folders below them is parsed with libclang under the flags
the build compiled it with (compile_commands.json); every call whose callee is defined in another
file of the folders is an edge between the two files. A header and the .cpp of the same name are
one file here, so that an inline function calling its own .cpp is no loop. Calls through
function pointers (a window procedure reached through WinSendMsg, a callback) are not edges:
they are the way a lower floor calls up without knowing who is above.

A loop is reported as the set of files that reach each other (a strongly connected
component), with one chain of calls around it so that it can be found in the code. With
--known, the loops must be exactly those listed: a new loop, or a known one that grew, fails;
a known loop that is gone or shrank fails too, with the line to strike or replace, so that the
list never hides a loop coming back.

Usage: call-loops.py --root SRC --build BUILD [--known FILE] [--edges] [--jobs N] [FOLDER...]
"""

import argparse
import json
import os
import shlex
import subprocess
import sys
from collections import defaultdict, deque
from multiprocessing import Pool

DEFAULT_FOLDERS = ["serial", "view", "ui", "platform/pm"]

FUNCTION_KINDS = None  # set in the worker, after clang.cindex is imported


def module_of(path, root):
    """The file's name relative to the root without its extension, or None outside it."""
    rel = os.path.relpath(path, root)
    if rel.startswith(".."):
        return None
    return os.path.splitext(rel)[0]


def compile_flags(entry, resource_dir):
    """The compiler's flags of a compile_commands entry, without the output and the source."""
    words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    flags, skip = [], False
    for word in words[1:]:
        if skip:
            skip = False
            continue
        if word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if word in ("-c", entry["file"]) or word.startswith("-Werror") or word == "-MD":
            continue
        flags.append(word)
    # The build's compiler may be g++: libclang needs clang's own builtin headers.
    return flags + ["-resource-dir", resource_dir, "-Wno-everything"]


def parse_one(job):
    """Definitions and calls of one translation unit, as plain data for the parent."""
    path, flags, root, folders = job
    import clang.cindex as ci

    kinds = {
        ci.CursorKind.FUNCTION_DECL, ci.CursorKind.CXX_METHOD, ci.CursorKind.CONSTRUCTOR,
        ci.CursorKind.DESTRUCTOR, ci.CursorKind.FUNCTION_TEMPLATE,
        ci.CursorKind.CONVERSION_FUNCTION,
    }
    roots = tuple(os.path.join(root, f) + os.sep for f in folders)
    index = ci.Index.create()
    tu = index.parse(path, args=flags)
    errors = [str(d) for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]

    definitions = {}   # USR -> (module, name)
    calls = []         # (caller module, caller name, callee USR, callee name)
    seen_files = {}

    def ours(cursor):
        f = cursor.location.file
        if f is None:
            return None
        name = f.name
        if name not in seen_files:
            real = os.path.realpath(name)
            seen_files[name] = module_of(real, root) if real.startswith(roots) else None
        return seen_files[name]

    def walk_body(cursor, module, caller):
        for child in cursor.get_children():
            if child.kind == ci.CursorKind.CALL_EXPR:
                target = child.referenced
                if target is not None and target.kind in kinds:
                    usr = target.get_usr()
                    if usr:
                        calls.append((module, caller, usr, target.spelling))
            walk_body(child, module, caller)

    def walk(cursor):
        for child in cursor.get_children():
            module = ours(child)
            if module is None:
                continue
            if child.kind in kinds:
                if child.is_definition():
                    usr = child.get_usr()
                    definitions[usr] = (module, child.spelling)
                    # A template's instances call through the template's own name.
                    walk_body(child, module, child.spelling)
            elif child.kind in (ci.CursorKind.NAMESPACE, ci.CursorKind.CLASS_DECL,
                                ci.CursorKind.STRUCT_DECL, ci.CursorKind.CLASS_TEMPLATE,
                                ci.CursorKind.UNEXPOSED_DECL, ci.CursorKind.LINKAGE_SPEC):
                walk(child)
            elif child.kind == ci.CursorKind.VAR_DECL:
                # A file-scope initializer may call too.
                walk_body(child, module, child.spelling)

    walk(tu.cursor)
    return path, errors, definitions, calls


def strongly_connected(nodes, edges):
    """Tarjan's components, iteratively; only those of more than one node."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = 0
    for start in sorted(nodes):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    top = stack.pop()
                    on_stack.discard(top)
                    component.append(top)
                    if top == node:
                        break
                if len(component) > 1:
                    result.append(tuple(sorted(component)))
    return sorted(result)


def one_cycle(component, edges):
    """A shortest chain of files from the component's first file back to it."""
    members = set(component)
    start = component[0]
    previous = {start: None}
    queue = deque([start])
    while queue:
        node = queue.popleft()
        for child in sorted(edges[node]):
            if child == start:
                chain = [node]
                while previous[chain[-1]] is not None:
                    chain.append(previous[chain[-1]])
                return list(reversed(chain)) + [start]
            if child in members and child not in previous:
                previous[child] = node
                queue.append(child)
    return [start]


def read_known(path):
    known = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                known.add(tuple(sorted(line.split())))
    return known


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.getcwd(), help="the source tree")
    parser.add_argument("--build", required=True, help="a build tree with compile_commands.json")
    parser.add_argument("--known", help="the loops that may stay, one a line")
    parser.add_argument("--edges", action="store_true",
                        help="also list every pair of files with one call between them")
    parser.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 1))
    parser.add_argument("folders", nargs="*", default=DEFAULT_FOLDERS)
    args = parser.parse_args()

    try:
        import clang.cindex  # noqa: F401  (the workers import it again)
    except ImportError:
        print("call-loops: libclang's Python module is missing (python3-clang-14, scripts/setup.sh)",
              file=sys.stderr)
        return 2
    root = os.path.realpath(args.root)
    with open(os.path.join(args.build, "compile_commands.json"), encoding="utf-8") as f:
        database = {os.path.realpath(e["file"]): e for e in json.load(f)}
    resource_dir = subprocess.run(["clang++", "-print-resource-dir"], check=True,
                                  capture_output=True, text=True).stdout.strip()
    fallback = ["-x", "c++", "-std=c++20", "-I" + root, "-resource-dir", resource_dir]

    jobs = []
    for folder in args.folders:
        # Folders below count too: a part of the layer may keep its inside in rooms of its own.
        for directory, subdirs, names in os.walk(os.path.join(root, folder)):
            subdirs.sort()
            for name in sorted(names):
                path = os.path.join(directory, name)
                if name.endswith(".cpp"):
                    entry = database.get(os.path.realpath(path))
                    flags = compile_flags(entry, resource_dir) if entry else fallback
                    jobs.append((path, flags, root, args.folders))
    if not jobs:
        print("call-loops: no sources in " + " ".join(args.folders), file=sys.stderr)
        return 2

    definitions, calls, failed = {}, [], False
    with Pool(args.jobs) as pool:
        for path, errors, defs, found in pool.imap_unordered(parse_one, jobs):
            if errors:
                failed = True
                print("call-loops: %s does not parse:\n  %s" % (path, "\n  ".join(errors[:5])))
            definitions.update(defs)
            calls.extend(found)
    if failed:
        return 2

    edges = defaultdict(set)
    example = {}
    for module, caller, usr, callee in calls:
        target = definitions.get(usr)
        if target is None or target[0] == module:
            continue
        edges[module].add(target[0])
        example.setdefault((module, target[0]), (caller, callee))
    nodes = set(edges) | {m for targets in edges.values() for m in targets}
    loops = strongly_connected(nodes, edges)

    print("call-loops: %d files, %d calls between files, %d loops"
          % (len(nodes), sum(len(t) for t in edges.values()), len(loops)))
    if args.edges:
        for (a, b), (caller, callee) in sorted(example.items()):
            print("  %s -> %s  (%s -> %s)" % (a, b, caller, callee))
    for component in loops:
        chain = one_cycle(component, edges)
        steps = ["%s %s -> %s" % (a, example[(a, b)][0], example[(a, b)][1])
                 for a, b in zip(chain, chain[1:])]
        print("\n  loop of %d files: %s\n    e.g. %s" % (len(component), " ".join(component),
                                                      "\n         ".join(steps)))

    if not args.known:
        return 1 if loops else 0
    known = read_known(args.known)
    found = set(loops)
    status = 0
    for component in sorted(found - known):
        larger = [k for k in known if set(component) < set(k)]
        smaller = [k for k in known if set(k) < set(component)]
        if smaller:
            print("\nLOOP GREW: known loop %s is now\n  %s" % (" ".join(smaller[0]),
                                                             " ".join(component)))
        elif larger:
            print("\nSHRUNK: known loop %s is now only\n  %s\n  replace its line in %s"
                  % (" ".join(larger[0]), " ".join(component), args.known))
        else:
            print("\nNEW LOOP: %s" % " ".join(component))
        status = 1
    for component in sorted(known - found):
        if not any(set(f) < set(component) or set(component) < set(f) for f in found):
            print("\nGONE: %s\n  strike it from %s" % (" ".join(component), args.known))
            status = 1
    if status == 0:
        print("\ncall-loops: only the %d known loops" % len(known))
    return status


if __name__ == "__main__":
    sys.exit(main())
