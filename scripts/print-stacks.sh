#!/usr/bin/env bash
# print-stacks.sh <test home folder> <since (seconds since the epoch)>: after a failed test run,
# prints the thread stacks that tests/support/run-with-stacks.sh wrote for programs that hung,
# shortened to each thread's innermost frames and the frames in the project's own sources.
# Threads with no frame of ours (idle event loops, library workers) are named on one line first;
# the others follow, so that the end of a cut log still shows where our threads wait.
home=$1
since=$2
for file in "$home"/*/stacks.txt; do
  [[ -f $file ]] || continue
  (($(stat -c %Y "$file") >= since)) || continue
  echo "=== stacks of $(basename "$(dirname "$file")"), written shortly before its time limit"
  awk '
    function flush() {
      if (head == "") return
      if (ours == 0) idle = idle " " name
      else busy = busy head "\n" body
      head = ""; body = ""; ours = 0; inner = 0
    }
    /^Thread [0-9]+ / {
      flush()
      head = $0; name = $2
      if (match($0, /"[^"]*"/)) name = name substr($0, RSTART, RLENGTH)
      next
    }
    /^#[0-9]+ / {
      ++inner
      mine = $0 ~ / at \.\.\/(engine|Manager|UiController|FunctionWidget|Util|app|libs|plugins|assist|platform|tests)\//
      if (mine) ++ours
      if (inner <= 4 || mine) body = body "    " substr($0, 1, 220) "\n"
    }
    END {
      flush()
      print "threads with no frame of ours:" idle
      printf "%s", busy
    }
  ' "$file" | head -n 1500
done
