#!/usr/bin/env python3
"""Load run: the Release collector against the demo site serving one large feed.

Generates a feed of N records (20 a page), starts build/tools/demo-site/demo-site
on it, runs build/maccms-collector with 10 threads and no pauses, and prints the
records per second and the collector's peak resident memory.
Usage: bench/demo_load.py [RECORDS] (default 3000). Needs python3.
"""
import json, os, resource, subprocess, sys, tempfile, time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
records = int(sys.argv[1]) if len(sys.argv) > 1 else 3000
build = os.environ.get("BUILD_DIR", os.path.join(root, "build"))

with tempfile.TemporaryDirectory() as work:
    data = os.path.join(work, "data")
    os.makedirs(os.path.join(data, "feeds"))
    sample = json.load(open(os.path.join(root, "tools/demo-site/data/feeds/site-a.json")))
    base = sample["list"]
    feed = {"page_size": 20, "class": sample["class"], "list": []}
    for i in range(records):
        record = dict(base[i % len(base)])
        record["vod_id"] = 100000 + i
        record["vod_name"] = "%s %d" % (record["vod_name"], i)
        feed["list"].append(record)
    json.dump(feed, open(os.path.join(data, "feeds/load.json"), "w"), ensure_ascii=False)
    with open(os.path.join(data, "types.json"), "w") as types:
        types.write(open(os.path.join(root, "tools/demo-site/data/types.json")).read())

    site = subprocess.Popen([os.path.join(build, "tools/demo-site/demo-site"), "--port", "0",
                             "--data", data], stdout=subprocess.PIPE, text=True)
    url = site.stdout.readline().strip().split("listening on ")[1]
    config = json.load(open(os.path.join(root, "examples/demo.json")))
    config["maccms_url"] = url + "/"
    config["collect_urls"] = [{"url": url + "/load/api.php/provide/vod/?ac=videolist"}]
    config["threads"] = 10
    config["min_request_delay"] = config["max_request_delay"] = 0
    path = os.path.join(work, "config.json")
    json.dump(config, open(path, "w"), ensure_ascii=False)

    start = time.perf_counter()
    run = subprocess.run([os.path.join(build, "maccms-collector"), "-c", path],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    elapsed = time.perf_counter() - start
    peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    site.terminate()
    site.wait()
    report = run.stdout[run.stdout.find("------- 采集统计"):]
    print(report.strip())
    print("records: %d, wall time: %.2f s, %.0f records/s, collector peak RSS: %.1f MiB"
          % (records, elapsed, records / elapsed, peak_kib / 1024))
