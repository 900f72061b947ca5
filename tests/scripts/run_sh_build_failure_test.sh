#!/usr/bin/env bash
# ./run.sh with a build that fails shows the end of the build's output, where
# the compiler's message is, and the path of the whole log; exit status 1.
# A stand-in cmake plays the failing build.
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/path"
cat >"$work/path/cmake" <<'FAKE'
#!/usr/bin/env bash
case " $* " in
  *" --build "*)
    for i in $(seq 1 200); do echo "[$i/300] Building CXX object unit$i.cpp.o"; done
    echo "/src/tools/mensura/commands.cpp:42:3: error: expected ';' before 'return'"
    echo "ninja: build stopped: subcommand failed."
    exit 1 ;;
  *) echo "-- Configuring done"; exit 0 ;;
esac
FAKE
chmod +x "$work/path/cmake"
status=0
out=$(PATH="$work/path:$PATH" MENSURA_RUN_DIR="$work/run" "$root/run.sh" 2>&1) || status=$?
fail() { echo "FAIL: $1"; echo "--- output ---"; echo "$out"; exit 1; }
[ "$status" -eq 1 ] || fail "status $status"
grep -q "run.sh: the build failed" <<<"$out" || fail "the failure is not said"
grep -q "commands.cpp:42:3: error: expected ';'" <<<"$out" || fail "the compiler's message is not shown"
grep -q "run.sh: the whole build log is $work/run/build.log" <<<"$out" || fail "the log's path is not shown"
grep -q "unit1.cpp.o" <<<"$out" && fail "the whole build was printed, not its end"
grep -q "unit1.cpp.o" "$work/run/build.log" || fail "the log does not hold the whole build"
echo "ok"
