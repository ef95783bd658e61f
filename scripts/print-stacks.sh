#!/usr/bin/env bash
# print-stacks.sh <test home folder> <since (seconds since the epoch)>: after a failed test run,
# prints the thread stacks that tests/support/run-with-stacks.sh wrote for programs that hung,
# shortened to each thread's innermost frames and the frames in the project's own sources.
home=$1
since=$2
for file in "$home"/*/stacks.txt; do
  [[ -f $file ]] || continue
  (($(stat -c %Y "$file") >= since)) || continue
  echo "=== stacks of $(basename "$(dirname "$file")"), written shortly before its time limit"
  awk '
    /^Thread [0-9]+ / { print; inner = 0; next }
    /^#[0-9]+ / {
      ++inner
      if (inner <= 4 || $0 ~ / at \.\.\/(engine|Manager|UiController|FunctionWidget|Util|app|libs|plugins|assist|platform|tests)\//)
        print "    " substr($0, 1, 220)
    }
  ' "$file" | head -n 1500
done
