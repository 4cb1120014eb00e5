#!/usr/bin/env bash
# The hot paths' benchmarks, each run RUNS times (3 unless given) pinned to one core, as one table:
# per row the ratio's minimum and median over the runs and the goal it is held to. Run it on an idle
# machine from the source root after a release build of the benchmarks (the app rows also need the
# program, which their targets build):
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARLAVO_BENCH=ON
#   cmake --build build/release --target bench_framework bench_resources bench_ui bench_startup \
#     bench_screen_change bench_speech bench_data bench_card_game_visit bench_rest bench_speaking_reaction
#   bash bench/run-all.sh [BUILD_DIR] [CORE] [RUNS]        (defaults: build/release, 7, 3)
# PARLAVO_BENCH_PROGRAM names another build of the program for the start-up, screen-change, rest,
# memory and wait-after-speaking rows (one from before a change, say), so that both can be measured
# in one sitting.
# It takes about twenty minutes, most of it the memory row's ten walks of every screen. The course
# rebuild's share of the test run is not a benchmark: the
# full check's timings show it. The course builder's own ratios (a rebuild with unchanged sources
# against a full build, a segment movie against its plain slides) come from
#   /usr/bin/python3 bench/course/coursebench.py [--tools BUILD_DIR] [--runs N]
set -euo pipefail
build=${1:-build/release}
core=${2:-7}
runs=${3:-3}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The benchmarks' own cache, data and settings folders (the font list among them), never the user's.
export XDG_CACHE_HOME="$out/cache" XDG_DATA_HOME="$out/data" XDG_CONFIG_HOME="$out/config"

# name | binary (below the build folder) | benchmark filter | counter | goal (ours / peer at most)
rows=(
  "keyed blit 800x600, 0.4 % key|bench/framework/bench_framework|^BM_KeyedPlain/800/600/256\$|ratio|4"
  "keyed blit 800x600, 25 % key|bench/framework/bench_framework|^BM_KeyedPlain/800/600/4\$|ratio|4"
  "RLE8 frame 640x480, course movie|bench/resources/bench_resources|^Rle8AgainstMemcpy/frame:0\$|ratio|10"
  "RLE8 frame 640x480, noisy picture|bench/resources/bench_resources|^Rle8AgainstMemcpy/frame:1\$|ratio|10"
  "LZW frame 640x480, course movie|bench/resources/bench_resources|^LzwAgainstMemcpy/frame:0\$|ratio|15"
  "LZW frame 640x480, noisy picture|bench/resources/bench_resources|^LzwAgainstMemcpy/frame:1\$|ratio|15"
  "present 1024x768 8 to 32 bits|bench/ui/bench_ui|^BM_PresentIndexedFrame/1\$|ratio|3"
  "IMA ADPCM decode vs FFmpeg|bench/resources/bench_resources|^ImaAdpcmAgainstFfmpeg\$|ratio|0.8"
  "start-up to first present, headless|bench/app/bench_startup|^BM_StartupToFirstFrame/x:0/|ratio|2"
  "start-up to first present, Xvfb|bench/app/bench_startup|^BM_StartupToFirstFrame/x:1/|ratio|2"
  "memory to first present, above empty SDL|bench/app/bench_startup|^BM_PeakMemory/x:0/|start_above_mb|30"
  "memory, every screen, above empty SDL|bench/app/bench_rest|^BM_WalkMemory|above_mb|80"
  "memory home after the walks, above SDL|bench/app/bench_rest|^BM_WalkMemory|standing_above_mb|80"
  "memory growth, walk 2 to 10 (MB)|bench/app/bench_rest|^BM_WalkMemory|growth_mb|1"
  "CPU at rest, home (% of a core)|bench/app/bench_rest|^BM_RestCpu|s102_pct|0.5"
  "CPU at rest, lesson 146 (% of a core)|bench/app/bench_rest|^BM_RestCpu|s146_pct|0.5"
  "CPU at rest, exercise 333 (% of a core)|bench/app/bench_rest|^BM_RestCpu|s333_pct|0.5"
  "CPU at rest, crossword (% of a core)|bench/app/bench_rest|^BM_RestCpu|s319_pct|0.5"
  "CPU at rest, simulation 348 (% of a core)|bench/app/bench_rest|^BM_RestCpu|s348_pct|2"
  "CPU at rest, idle SDL window (% of core)|bench/app/bench_rest|^BM_RestCpu|empty_sdl_pct|0.5"
  "CPU at rest, home after the café (%)|bench/app/bench_rest|^BM_RestAfterVisits|home_after_cafe_pct|0.5"
  "CPU at rest, home after the hotel (%)|bench/app/bench_rest|^BM_RestAfterVisits|home_after_hotel_pct|0.5"
  "CPU at rest, home after the taxi (%)|bench/app/bench_rest|^BM_RestAfterVisits|home_after_taxi_pct|0.5"
  "CPU at rest, home after 170 of 01 (%)|bench/app/bench_rest|^BM_RestAfterVisits|home_after_conv01_pct|0.5"
  "CPU at rest, home after 170 of 02 (%)|bench/app/bench_rest|^BM_RestAfterVisits|home_after_conv02_pct|0.5"
  "wakes/s at rest, home after the café|bench/app/bench_rest|^BM_RestAfterVisits|home_after_cafe_wakeups|30"
  "wakes/s at rest, home after the hotel|bench/app/bench_rest|^BM_RestAfterVisits|home_after_hotel_wakeups|30"
  "wakes/s at rest, home after the taxi|bench/app/bench_rest|^BM_RestAfterVisits|home_after_taxi_wakeups|30"
  "wakes/s at rest, home after 170 of 01|bench/app/bench_rest|^BM_RestAfterVisits|home_after_conv01_wakeups|30"
  "wakes/s at rest, home after 170 of 02|bench/app/bench_rest|^BM_RestAfterVisits|home_after_conv02_wakeups|30"
  "CPU, 348 learner's turn, no device (%)|bench/app/bench_rest|^BM_WaitingCpu/0/|s348_pct|2"
  "CPU, 348 learner's turn, SDL dummy (%)|bench/app/bench_rest|^BM_WaitingCpu/1/|s348_pct|2"
  "CPU, 170 waiting, no device (%)|bench/app/bench_rest|^BM_WaitingCpu/0/|s170_pct|2"
  "CPU, 170 waiting, SDL dummy (%)|bench/app/bench_rest|^BM_WaitingCpu/1/|s170_pct|2"
  "CPU, card game's move, no device (%)|bench/app/bench_rest|^BM_WaitingCpu/0/|s177_pct|0.5"
  "CPU, card game's move, SDL dummy (%)|bench/app/bench_rest|^BM_WaitingCpu/1/|s177_pct|0.5"
  "screen change from home, Xvfb|bench/app/bench_screen_change|^BM_ScreenChangeFromHome|ratio|2.5"
  "recognition after end of speech|bench/speech/bench_speech|^BM_EndOfUtteranceToResult|latency_ratio|0.06"
  "wait after speaking, dry voice (s)|bench/app/bench_speaking_reaction|^BM_EndOfSpeechToReaction/0/|wait_s|0.7"
  "wait after speaking, room-like voice (s)|bench/app/bench_speaking_reaction|^BM_EndOfSpeechToReaction/1/|wait_s|0.85"
  "speech screen 324 from 322, first visit|bench/app/bench_screen_change|^BM_ScreenChangeIntoSpeech/322/324/|first_ratio|3"
  "speech screen 324 from 322, repeat|bench/app/bench_screen_change|^BM_ScreenChangeIntoSpeech/322/324/|repeat_ratio|1.5"
  "speech screen 170 from 337, first visit|bench/app/bench_screen_change|^BM_ScreenChangeIntoSpeech/337/170/|first_ratio|3"
  "speech screen 170 from 337, repeat|bench/app/bench_screen_change|^BM_ScreenChangeIntoSpeech/337/170/|repeat_ratio|1.5"
  "sound release and reopen, no device|bench/framework/bench_framework|^BM_SoundReleaseAndReopen/0/|ratio|20"
  "sound release and reopen, SDL dummy|bench/framework/bench_framework|^BM_SoundReleaseAndReopen/1/|ratio|1"
  "sound release, then microphone, SDL dummy|bench/framework/bench_framework|^BM_SoundReleaseThenMicrophone/|ratio|1"
  "loading global.plv (5000 words)|bench/data/bench_data|^BM_LoadGlobalDataFile\$|ratio|5"
  "card game's first visit against pre-test's|bench/app/bench_card_game_visit|^BM_CardGameFirstVisit|ratio|1.5"
  "story's first visit against its repeat|bench/app/bench_screen_change|^BM_StoryFirstVisit|ratio|1.5"
  "card game peak memory, ten visits vs one|bench/app/bench_card_game_visit|^BM_CardGamePeakMemory|ratio|1.05"
  "feedback at once, typed answer on 313|bench/app/bench_screen_change|^BM_FeedbackAtOnce|typed_ratio|1.5"
  "feedback at once, clicked answer on 164|bench/app/bench_screen_change|^BM_FeedbackAtOnce|clicked_ratio|1.5"
)

for row in "${rows[@]}"; do
  IFS='|' read -r _ binary _ _ _ <<<"$row"
  if [ ! -x "$build/$binary" ]; then
    echo "run-all: $build/$binary is missing; build the benchmarks first (see the head of this script)" >&2
    exit 1
  fi
done

# Each binary runs once a round with all its rows' filters, the rounds one after another, so that
# the rows of one binary share its warm-up and a passing burst of load spreads over the rows.
for ((r = 1; r <= runs; r++)); do
  for binary in $(printf '%s\n' "${rows[@]}" | cut -d'|' -f2 | sort -u); do
    filter=$(printf '%s\n' "${rows[@]}" | awk -F'|' -v b="$binary" '$2 == b { printf "%s%s", sep, $3; sep = "|" }')
    taskset -c "$core" "$build/$binary" --benchmark_filter="$filter" --benchmark_format=json \
      >"$out/$(basename "$binary").$r.json" 2>/dev/null || echo "run-all: $binary failed in round $r" >&2
  done
done

printf '%s\n' "${rows[@]}" >"$out/rows"
python3 - "$out" <<'SUMMARY'
import glob, json, re, statistics, sys
out = sys.argv[1]
print(f"{'hot path':40} {'min':>8} {'median':>8} {'goal':>7}  runs")
for line in open(f"{out}/rows").read().splitlines():
    name, binary, pattern, counter, goal = line.split("|")
    values = []
    for path in sorted(glob.glob(f"{out}/{binary.rsplit('/', 1)[1]}.*.json")):
        try:
            results = json.load(open(path)).get("benchmarks", [])
        except ValueError:
            continue
        for b in results:
            if re.search(pattern, b["name"]) and counter in b and not b.get("error_occurred"):
                values.append(b[counter])
    if not values:
        print(f"{name:40} {'-':>8} {'-':>8} {'<= ' + goal:>7}  none (skipped or failed)")
        continue
    low, mid = min(values), statistics.median(values)
    verdict = "met" if mid <= float(goal) else ("min only" if low <= float(goal) else "not met")
    print(f"{name:40} {low:8.3g} {mid:8.3g} {'<= ' + goal:>7}  {len(values)}  {verdict}")
SUMMARY
