#!/usr/bin/env python3
"""Turns the console output of the engine benchmark into the tables of docs/performance.md.

Usage: summarize_engine_benchmark.py OUTPUT_FILE
Each engine cell reads "ns per particle-step, steps per second, roofline ratio". From a run with
--benchmark_repetitions the median aggregates are taken.
"""
import re, sys
rows = {}
stream = {}
for line in open(sys.argv[1]):
    m = re.match(r'(engineStep|streamKernel)/particles:(\d+)/instances:(\d+)/workers:(\d+)(?:/variant:(\d+))?/real_time(_median)?\s', line)
    if not m or ('_mean' in line or '_stddev' in line or '_cv' in line): continue
    kind, p, i, w, v, median = m.groups()
    c = dict(re.findall(r'(\w+)=([\d.]+[kMGm]?)', line))
    def num(x):
        mult = {'k':1e3,'M':1e6,'G':1e9,'m':1e-3}
        return float(x[:-1])*mult[x[-1]] if x[-1] in mult else float(x)
    d = {k: num(x) for k, x in c.items()}
    if kind == 'streamKernel': stream[(int(p), int(i), int(w))] = d
    else: rows[(int(v), int(p), int(i), int(w))] = d
workers = sorted({k[3] for k in rows})
names = {0: '2D, line collider, with noise field', 1: '3D, plane collider, with noise field', 2: '2D, line collider, without noise field', 3: '3D, plane collider, without noise field', 4: 'typical effect, 2D, line collider, 20 emitters of 2,000 particles, every field but noise', 5: 'typical effect, 3D, plane collider, 20 emitters of 2,000 particles, every field but noise'}
for v in sorted({k[0] for k in rows}):
    print(f'\n### Variant {v}: {names[v]}\n')
    print('| particles | instances | ' + ' | '.join(f'{w} worker{"s" if w>1 else ""}' for w in workers) + ' |')
    print('|---|---|' + '---|' * len(workers))
    for p, i in sorted({(k[1], k[2]) for k in rows if k[0] == v}):
        cells = []
        for w in workers:
            d = rows.get((v, p, i, w))
            cells.append('—' if d is None else f"{d['ns_per_particle_step']:.1f} ns, {d['steps_per_s']:.0f}/s, {d['roofline']:.2f}")
        print(f'| {p:,} | {i} | ' + ' | '.join(cells) + ' |')
if stream:
    print('\n### Streaming kernel\n')
    print('| particles | instances | ' + ' | '.join(f'{w} worker{"s" if w>1 else ""}' for w in workers) + ' |')
    print('|---|---|' + '---|' * len(workers))
    for p, i in sorted({(k[0], k[1]) for k in stream}):
            cells = []
            for w in workers:
                d = stream.get((p, i, w))
                cells.append('—' if d is None else f"{d['ns_per_particle_step']:.2f} ns, {d['steps_per_s']:.0f}/s")
            print(f'| {p:,} | {i} | ' + ' | '.join(cells) + ' |')
