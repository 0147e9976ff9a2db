#!/usr/bin/python3
# The soak campaign behind scripts/soak.sh: a matrix of runs, each against its own ostrevia-sim with its
# own faults, counting the values ostrevia-cli reports good (status 0) and those among them that the device
# never sent for that request. Standard library only (Debian's python3).
import argparse
import collections
import json
import os
import random
import re
import signal
import subprocess
import sys
import threading
import time

CALL_TIMEOUT = 20  # seconds any one CLI call may take before it counts as hung and is killed
COLLECT_TIMEOUT = 300  # a whole memory download with faults on a busy machine: a reply owed holds a block back for two read budgets
FLOOR_FACTOR = 0.9
EXAMPLES_KEPT = 5

GENERIC = 1        # generic device's address
ABSENT = 9         # an address no device answers
WRITABLE_TOP = 255  # the master refuses a write reply naming a register above 255 (status 3)
K740_ADDRESS = 3
VEXTRANO_ADDRESS = 2
LOGGER = 5
K740_CHANNELS = ["Temperatura", "Setpoint", "Saída de Controle"]
VEXTRANO_CHANNELS = [f"Entrada Analógica {i}" for i in range(1, 9)] + ["Entradas Digitais", "Saídas Digitais"]
K740_SETPOINT = 250             # the one K740 register that stands still without --steady
VEXTRANO_OUTPUTS = 3            # digital outputs' stored image
VEXTRANO_INPUTS_HIGH = 0xA500   # digital inputs' upper byte stays set; the low nibble blinks


def signed16(v):
    return v - 65536 if v >= 32768 else v


# ---------------------------------------------------------------- child processes

class Children:
    """Every process this campaign starts, so that an interruption can end them all."""

    def __init__(self):
        self.lock = threading.Lock()
        self.procs = set()
        self.stopping = False

    def spawn(self, args, **kw):
        with self.lock:
            if self.stopping:
                raise Interrupted()
            p = subprocess.Popen(args, stdin=subprocess.DEVNULL, **kw)
            self.procs.add(p)
            return p

    def forget(self, p):
        with self.lock:
            self.procs.discard(p)

    def kill_all(self):
        self.stopping = True
        for p in list(self.procs):
            try:
                p.kill()
            except OSError:
                pass


class Interrupted(Exception):
    pass


CHILDREN = Children()


class CallResult:
    def __init__(self, rc, out, err, hung, limit):
        self.rc, self.out, self.err, self.hung, self.limit = rc, out, err, hung, limit

    @property
    def crashed(self):
        return not self.hung and self.rc is not None and self.rc < 0


def call(args, env, cwd, timeout=CALL_TIMEOUT):
    p = CHILDREN.spawn(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, cwd=cwd)
    hung = False
    try:
        out, err = p.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        hung = True
        p.kill()
        out, err = p.communicate()
    finally:
        CHILDREN.forget(p)
    return CallResult(p.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace"), hung, timeout)


class Sim:
    """One ostrevia-sim on its own link."""

    def __init__(self, binary, link, devices, options, log_path):
        self.link = link
        if os.path.lexists(link):
            os.unlink(link)
        args = [binary, "--link", link]
        for address, kind in devices:
            args += ["--device", f"{address}:{kind}"]
        args += options
        self.args = args
        self.log = open(log_path, "ab")
        self.log.write(("$ " + " ".join(args) + "\n").encode())
        self.log.flush()
        self.proc = CHILDREN.spawn(args, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                break
            if os.path.exists(link):
                return
            time.sleep(0.01)
        self.stop()
        raise RunError(f"the simulator did not make its link ({' '.join(args)}); see {log_path}")

    def alive(self):
        return self.proc.poll() is None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=3)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        CHILDREN.forget(self.proc)
        self.log.close()


class RunError(Exception):
    pass


# ---------------------------------------------------------------- one run's tally

class Tally:
    def __init__(self, run):
        self.run = run
        self.values = 0      # values asked for that the device should deliver
        self.status0 = 0     # of those, reported good
        self.wrong = 0       # reported good, but not what the device holds for that request
        self.absent = 0      # writes to an address nobody answers
        self.absent_ok = 0   # of those, reported status 0 (each one also counted wrong)
        self.calls = 0
        self.hung = 0
        self.crashed = 0
        self.odd = 0         # outputs that could not be read at all
        self.statuses = collections.Counter()  # transaction statuses (collect: exit codes)
        self.errors = []
        self.examples = []   # the first wrong values
        self.notes = []      # the first other oddities
        self.log = open(os.path.join(run.dir, "details.log"), "a", encoding="utf-8")
        self.logged = 0

    def note_call(self, r):
        self.calls += 1
        if r.hung:
            self.hung += 1
            self.example(f"call hung (killed after its limit of {r.limit:g} s): {r.args_text}")
        elif r.crashed:
            self.crashed += 1
            self.example(f"call died of signal {-r.rc}: {r.args_text}")

    def example(self, text, kept=None):
        kept = self.notes if kept is None else kept
        if len(kept) < EXAMPLES_KEPT:
            kept.append(text)
        if self.logged < 5000:
            self.log.write(text + "\n")
            self.logged += 1

    def bad(self, count, text):
        self.wrong += count
        self.example("wrong: " + text, self.examples)


# ---------------------------------------------------------------- the campaign

class Campaign:
    def __init__(self, a):
        self.cli = a.cli
        self.sim = a.sim
        self.work = a.work
        self.minutes = a.minutes
        self.jobs = a.jobs
        self.steady = self._sim_has_steady()
        self.env = dict(os.environ)
        self.env["LC_ALL"] = "C.UTF-8"

    def _sim_has_steady(self):
        r = call([self.sim, "--help"], dict(os.environ), self.work)
        return "--steady" in (r.out + r.err)


class Run:
    def __init__(self, index, name, kind, rate=0.0, baud=115200, echo=False, pace=False, delay=None, late=None,
                 weight=1, words=0, erase=False):
        self.index, self.name, self.kind, self.rate, self.baud = index, name, kind, rate, baud
        self.echo, self.pace, self.delay, self.late = echo, pace, delay, late
        self.weight, self.words, self.erase = weight, words, erase
        self.seed = 7001 + 97 * index
        self.seconds = 0.0
        self.elapsed = 0.0
        self.tally = None
        self.dir = None
        self.checks = ""

    def floor(self):
        return FLOOR_FACTOR * (1 - self.rate)

    def line_options(self, faults=True, seed=None):
        o = ["--baud", str(self.baud)]
        if self.echo:
            o.append("--echo")
        if self.pace:
            o.append("--pace")
        if self.delay is not None:
            o += ["--delay", str(self.delay)]
        if faults and self.rate > 0:
            o += ["--faults", str(self.rate), "--seed", str(self.seed if seed is None else seed)]
            if self.late is not None:
                o += ["--late", str(self.late)]
        return o


def matrix():
    runs = []

    def add(*a, **kw):
        runs.append(Run(len(runs), *a, **kw))

    # One process per transaction, random registers of a generic device.
    add("modbus clean 115200", "modbus", 0.0, 115200)
    add("modbus f0.1 9600 pace", "modbus", 0.1, 9600, pace=True)
    add("modbus f0.3 57600", "modbus", 0.3, 57600)
    add("modbus f0.5 delay100 late200 115200", "modbus", 0.5, 115200, delay=100, late=200)
    add("modbus f0.2 echo pace 9600", "modbus", 0.2, 9600, echo=True, pace=True)
    add("modbus f0.3 echo pace delay30 115200", "modbus", 0.3, 115200, echo=True, pace=True, delay=30)
    add("write+readback f0.3 57600", "write", 0.3, 57600)
    add("write absent addr f0.1 echo 115200", "absent", 0.1, 115200, echo=True)
    # One process per live read of a K740 (one register per channel).
    add("read K740 f0.3 9600 pace", "k740", 0.3, 9600, pace=True)
    add("read K740 f0.2 echo pace 115200", "k740", 0.2, 115200, echo=True, pace=True)
    add("read K740 f0.5 delay100 late200 57600", "k740", 0.5, 57600, delay=100, late=200)
    # One long headless monitoring run.
    add("monitor K740+Vextrano f0.3 echo pace 57600", "monitor", 0.3, 57600, echo=True, pace=True, weight=3)
    # Logger collections, compared sample by sample with a clean collection.
    add("collect f0.3 echo 115200", "collect", 0.3, 115200, echo=True, words=16384, weight=2)
    add("collect --erase f0.3 echo 115200", "collect", 0.3, 115200, echo=True, words=16384, erase=True)
    add("collect f0.3 echo pace 115200", "collect", 0.3, 115200, echo=True, pace=True, words=4096)
    add("collect f0.2 pace 9600", "collect", 0.2, 9600, pace=True, words=1024)
    add("collect --erase f0.3 delay100 late200 57600", "collect", 0.3, 57600, delay=100, late=200, words=2048,
        erase=True)
    return runs


class Worker:
    """Runs one Run of the matrix."""

    def __init__(self, c, run):
        self.c = c
        self.run = run
        self.t = run.tally
        self.link = os.path.join(run.dir, "tty")
        self.env = dict(c.env)
        self.env["OSTREVIA_CONFIG_DIR"] = os.path.join(run.dir, "config")
        self.env["XDG_CONFIG_HOME"] = os.path.join(run.dir, "xdg")
        # What one opening of a line leaves for the next goes here too, not into the user's runtime folder.
        self.env["XDG_RUNTIME_DIR"] = os.path.join(run.dir, "runtime")
        for key in ("OSTREVIA_CONFIG_DIR", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"):
            os.makedirs(self.env[key], mode=0o700, exist_ok=True)
        self.rng = random.Random(run.seed)
        self.sim_log = os.path.join(run.dir, "sim.log")

    # -- helpers

    def start_sim(self, devices, options, link=None):
        return Sim(self.c.sim, link or self.link, devices, options, self.sim_log)

    def cli(self, args, timeout=CALL_TIMEOUT, counted=True):
        full = [self.c.cli] + args
        r = call(full, self.env, self.run.dir, timeout)
        r.args_text = " ".join(full[1:])
        if counted:
            self.t.note_call(r)
        return r

    def modbus(self, address, function, start, count=1, value=None, link=None, counted=True):
        args = ["modbus", "--port", link or self.link, "--baud", str(self.run.baud), "--address", str(address),
                "--function", str(function), "--start", str(start)]
        if function == 3:
            args += ["--count", str(count)]
        if value is not None:
            args += ["--value", str(value)]
        r = self.cli(args, counted=counted)
        lines = r.out.splitlines()
        status, words = None, None
        for i, line in enumerate(lines):
            m = re.fullmatch(r"status (-?\d+)", line.strip())
            if m:
                status = int(m.group(1))
                if status == 0 and function == 3:
                    words = []
                    if i + 1 < len(lines):
                        try:
                            words = [int(w) for w in lines[i + 1].split()]
                        except ValueError:
                            words = None
                break
        if counted:
            self.t.statuses[status if status is not None else "none"] += 1
        if status is None and counted and not r.hung and not r.crashed:
            self.t.odd += 1
            self.t.example(f"no status line (exit {r.rc}): {r.args_text}: {r.err.strip()[:200]}")
        if status == 0 and r.rc != 0 and counted:
            self.t.example(f"status 0 but exit {r.rc}: {r.args_text}")
        return status, words, r

    def deadline(self):
        return time.monotonic() + self.run.seconds

    def steady_options(self):
        return ["--steady"] if self.c.steady else []

    def clean_sim(self, devices, extra=()):
        """A simulator with the run's devices and none of its faults, for the reference reads."""
        link = os.path.join(self.run.dir, "tty-ref")
        return self.start_sim(devices, ["--baud", str(self.run.baud)] + list(extra), link=link)

    def reference_reads(self, reader, what):
        """Two clean reads that must agree: values that stand still, taken before the faults."""
        first = reader()
        second = reader()
        if first is None or second is None:
            raise RunError(f"the reference read of {what} failed on a clean simulator")
        if first != second:
            raise RunError(f"the reference {what} moved between two clean reads: {first} then {second}")
        return first

    # -- modbus reads

    def do_modbus(self):
        t, run = self.t, self.run
        reference = {r: r for r in range(10, 1000)}
        low = 10
        if self.c.steady:
            sim = self.clean_sim([(GENERIC, "generic")], ["--steady"])
            try:
                def read_0_9():
                    for _ in range(3):
                        s, w, _r = self.modbus(GENERIC, 3, 0, 10, link=sim.link, counted=False)
                        if s == 0 and w is not None and len(w) == 10:
                            return w
                    return None
                fixed = self.reference_reads(read_0_9, "generic registers 0..9")
            finally:
                sim.stop()
            if len(set(fixed)) != 10:
                raise RunError(f"generic registers 0..9 under --steady are not distinct: {fixed}")
            reference.update({r: fixed[r] for r in range(10)})
            low = 0
            run.checks = "registers 0..999 (0..9 against a clean read under --steady)"
        else:
            run.checks = "registers 10..999 (register r holds r)"
        sim = self.start_sim([(GENERIC, "generic")], run.line_options() + self.steady_options())
        try:
            end = self.deadline()
            while time.monotonic() < end:
                start = self.rng.randint(low, 999)
                count = min(self.rng.choice([1, 1, 1, 2, 3, 5, 8]), 1000 - start)
                status, words, r = self.modbus(GENERIC, 3, start, count)
                t.values += count
                if status != 0:
                    continue
                t.status0 += count
                expected = [reference[start + i] for i in range(count)]
                if words is None or len(words) != count:
                    t.bad(count, f"status 0 for {count} words at {start}, but the words printed were {words}")
                    continue
                n = sum(1 for a, b in zip(words, expected) if a != b)
                if n:
                    t.bad(n, f"status 0 for {count} word(s) at {start}: {words}, the device holds {expected}")
            self.check_alive(sim)
        finally:
            sim.stop()

    def check_alive(self, sim):
        if not sim.alive():
            raise RunError(f"the simulator ended during the run (exit {sim.proc.returncode}); see {self.sim_log}")

    # -- writes, read back; and writes to an address nobody has

    def do_writes(self, absent):
        t, run = self.t, self.run
        run.checks = "every status-0 read back against the values the writes may have left"
        if absent:
            run.checks += f"; writes to absent address {ABSENT} must never get status 0"
        # What each memory register may hold: a write with status 0 leaves only its value; a write that
        # failed may or may not have been carried out.
        possible = {r: {r} for r in range(10, 1000)}
        used = set(range(0, 1000))
        sim = self.start_sim([(GENERIC, "generic")], run.line_options() + self.steady_options())

        def fresh_value():
            while True:
                v = self.rng.randint(1000, 65535)
                if v not in used:
                    used.add(v)
                    return v

        try:
            end = self.deadline()
            while time.monotonic() < end:
                if absent:
                    v = self.rng.randint(0, 65535)
                    register = self.rng.randint(10, WRITABLE_TOP)
                    status, _w, _r = self.modbus(ABSENT, 6, register, value=v)
                    t.absent += 1
                    if status == 0:
                        t.absent_ok += 1
                        t.bad(1, f"status 0 for a write of {v} to register {register} at address {ABSENT}, "
                                 "where no device is")
                if len(used) > 60000:
                    used = set(range(0, 1000)) | {v for s in possible.values() for v in s}
                register = self.rng.randint(10, WRITABLE_TOP)
                v = fresh_value()
                status, _w, _r = self.modbus(GENERIC, 6, register, value=v)
                t.values += 1
                if status == 0:
                    t.status0 += 1
                    possible[register] = {v}
                else:
                    possible[register].add(v)
                # Read it back (and sometimes its neighbours) in the next process.
                count = min(self.rng.choice([1, 1, 2, 3]), 1000 - register)
                status, words, _r = self.modbus(GENERIC, 3, register, count)
                t.values += count
                if status != 0:
                    continue
                t.status0 += count
                if words is None or len(words) != count:
                    t.bad(count, f"status 0 reading {count} word(s) at {register}, but the words were {words}")
                    continue
                for i, w in enumerate(words):
                    r = register + i
                    if w in possible[r]:
                        possible[r] = {w}
                    else:
                        t.bad(1, f"status 0 reading register {r}: {w}, but it can only hold "
                                 f"{sorted(possible[r])} after the writes")
            self.check_alive(sim)
        finally:
            sim.stop()

    # -- K740 live reads

    def read_device(self, kind, address, channels, link=None, counted=True):
        args = ["read", "--port", link or self.link, "--baud", str(self.run.baud), "--address", str(address),
                "--type", kind]
        r = self.cli(args, counted=counted)
        values = {}
        status = None
        for line in r.out.splitlines():
            m = re.fullmatch(r"status (-?\d+)", line.strip())
            if m:
                status = int(m.group(1))
                continue
            name, sep, value = line.partition("=")
            if sep and name in channels:
                try:
                    values[name] = float(value)
                except ValueError:
                    values[name] = None
        if counted:
            self.t.statuses[status if status is not None else "none"] += 1
        if counted and (status is None or len(values) != len(channels)) and not r.hung and not r.crashed:
            self.t.odd += 1
            self.t.example(f"unreadable output (exit {r.rc}): {r.args_text}: {r.out.strip()[:200]!r}")
        return values, status, r

    def steady_reference(self, devices, reads):
        """Each (kind, address, channels) read on a clean simulator under --steady, twice."""
        sim = self.clean_sim(devices, ["--steady"])
        reference = {}
        try:
            for kind, address, channels in reads:
                def one():
                    for _ in range(3):
                        values, _s, r = self.read_device(kind, address, channels, link=sim.link, counted=False)
                        if r.rc == 0 and len(values) == len(channels) and all(
                                v is not None and v != -9999 for v in values.values()):
                            return values
                    return None
                got = self.reference_reads(one, f"{kind} at address {address}")
                for name, v in got.items():
                    reference[(address, name)] = v
        finally:
            sim.stop()
        if len(set(reference.values())) != len(reference):
            raise RunError(f"the values under --steady are not distinct per register and device: {reference}")
        return reference

    def do_k740(self):
        t, run = self.t, self.run
        if self.c.steady:
            ref = self.steady_reference([(K740_ADDRESS, "K740")], [("K740", K740_ADDRESS, K740_CHANNELS)])
            expected = {name: ref[(K740_ADDRESS, name)] for name in K740_CHANNELS}
            run.checks = "all 3 channels against a clean read under --steady"
        else:
            expected = {"Setpoint": float(K740_SETPOINT)}
            run.checks = f"Setpoint only (stands at {K740_SETPOINT})"
        sim = self.start_sim([(K740_ADDRESS, "K740")], run.line_options() + self.steady_options())
        try:
            end = self.deadline()
            while time.monotonic() < end:
                values, status, r = self.read_device("K740", K740_ADDRESS, K740_CHANNELS)
                for name, want in expected.items():
                    t.values += 1
                    got = values.get(name)
                    if got is None or got == -9999:
                        continue
                    t.status0 += 1
                    if got != want:
                        t.bad(1, f"read K740 (exit {r.rc}, status {status}): {name}={got:g}, "
                                 f"the device holds {want:g}")
            self.check_alive(sim)
        finally:
            sim.stop()

    # -- headless monitoring

    def do_monitor(self):
        t, run = self.t, self.run
        devices = [(K740_ADDRESS, "K740"), (VEXTRANO_ADDRESS, "Vextrano")]
        pens = [("Forno", name, f"K{i + 1}", K740_ADDRESS) for i, name in enumerate(K740_CHANNELS)]
        pens += [("Modulo", name, f"V{i + 1}", VEXTRANO_ADDRESS) for i, name in enumerate(VEXTRANO_CHANNELS)]
        if self.c.steady:
            ref = self.steady_reference(devices, [("K740", K740_ADDRESS, K740_CHANNELS),
                                                  ("Vextrano", VEXTRANO_ADDRESS, VEXTRANO_CHANNELS)])
            checks = {tag: (lambda v, want=ref[(address, name)]: v == want, f"{ref[(address, name)]:g}")
                      for _label, name, tag, address in pens}
            run.checks = "all 13 pens against clean reads under --steady"
        else:
            lo = signed16(VEXTRANO_INPUTS_HIGH)
            checks = {
                "K2": (lambda v: v == K740_SETPOINT, str(K740_SETPOINT)),
                "V10": (lambda v: v == VEXTRANO_OUTPUTS, str(VEXTRANO_OUTPUTS)),
                "V9": (lambda v: lo <= v <= lo + 15 or VEXTRANO_INPUTS_HIGH <= v <= VEXTRANO_INPUTS_HIGH + 15,
                       f"0x{VEXTRANO_INPUTS_HIGH:04X}..0x{VEXTRANO_INPUTS_HIGH + 15:04X}"),
            }
            run.checks = "K740 Setpoint, Vextrano digital outputs and the inputs' fixed upper byte"
        sim = self.start_sim(devices, run.line_options() + self.steady_options())
        try:
            port = 9
            r = self.cli(["ports", "--map", f"COM{port}={self.link}"], counted=False)
            if r.rc != 0:
                raise RunError(f"ports --map failed (exit {r.rc}): {r.err.strip()}")
            mon = os.path.join(run.dir, "soak.mon")
            lines = ["[Comm Config]", f"Port={port}", f"Baud={run.baud}", "Timeout=150", "ReadTime=1000",
                     f"Dev_1={K740_ADDRESS}|K740|Forno|", f"Dev_2={VEXTRANO_ADDRESS}|Vextrano|Modulo|"]
            for g, chunk in enumerate([pens[:8], pens[8:]], start=1):
                lines.append(f"[Graph {g}]")
                for i, (label, name, tag, _a) in enumerate(chunk, start=1):
                    lines.append(f"Pen{i}={label}|{name}|{tag}| |0|255|0|1|0| | |0|")
                lines += [f"TitleGraph=Soak {g}", "ScanToSave=1", "Mode=0"]
            with open(mon, "w", encoding="cp1252", newline="\r\n") as f:
                f.write("\n".join(lines) + "\n")
            seconds = max(5, int(run.seconds))
            r = self.cli(["monitor", mon, "--seconds", str(seconds), "--period", "250"],
                         timeout=seconds + CALL_TIMEOUT)
            with open(os.path.join(run.dir, "monitor.out"), "w", encoding="utf-8") as f:
                f.write(r.out)
            with open(os.path.join(run.dir, "monitor.err"), "w", encoding="utf-8") as f:
                f.write(r.err)
            if r.rc != 0:
                t.example(f"monitor exited {r.rc}: {r.err.strip()[:300]}")
                if not r.hung and not r.crashed:
                    t.odd += 1
            seen_lines = 0
            for line in r.out.splitlines():
                fields = line.split("\t")
                if len(fields) < 3:
                    continue
                seen_lines += 1
                for field in fields[2:]:
                    tag, sep, rest = field.partition("=")
                    if not sep or tag not in checks:
                        continue
                    text = rest.split(" ")[0]
                    t.values += 1
                    if text == "????":
                        continue
                    t.status0 += 1
                    ok, want = checks[tag]
                    try:
                        v = float(text)
                    except ValueError:
                        t.bad(1, f"monitor printed {field!r}, not a number")
                        continue
                    if not ok(v):
                        t.bad(1, f"monitor at {fields[0]}: {tag}={text}, the device holds {want}")
            if seen_lines == 0:
                t.example("monitor printed no readings")
            self.check_alive(sim)
        finally:
            sim.stop()

    # -- logger collections

    def collect(self, link, out, counted=True):
        args = ["collect", "--port", link, "--baud", str(self.run.baud), "--address", str(LOGGER)]
        if self.run.erase:
            args.append("--erase")
        return self.cli(args + [out], timeout=COLLECT_TIMEOUT, counted=counted)

    def samples(self, path):
        r = self.cli(["info", path, "--samples"], counted=False)
        if r.rc != 0:
            return None, f"info exited {r.rc}: {r.err.strip()[:200]}"
        try:
            return json.loads(r.out), None
        except ValueError as e:
            return None, f"info printed no JSON: {e}"

    @staticmethod
    def sample_count(record):
        return sum(len(s.get("Values") or []) for s in record.get("slots", []) if s.get("used"))

    def compare(self, ref, got):
        """How many samples (and header fields) of a collected record differ from the reference."""
        wrong = 0
        diffs = []
        for key in ("DriverName", "Title", "FirmwareVersion", "SerialNumber", "ChannelCount", "IntervalSeconds"):
            if ref.get(key) != got.get(key):
                wrong += 1
                diffs.append(f"{key} {got.get(key)!r} (reference {ref.get(key)!r})")
        rslots = {s["slot"]: s for s in ref.get("slots", []) if s.get("used")}
        gslots = {s["slot"]: s for s in got.get("slots", []) if s.get("used")}
        for slot in sorted(set(rslots) | set(gslots)):
            a, b = rslots.get(slot), gslots.get(slot)
            if a is None or b is None:
                n = len(((a or b).get("Values")) or []) or 1
                wrong += n
                diffs.append(f"slot {slot} {'missing' if b is None else 'extra'} ({n} samples)")
                continue
            for key in ("Tag", "Unit", "Decimals", "InputType", "LowerLimit", "UpperLimit", "Multiplier"):
                if a.get(key) != b.get(key):
                    wrong += 1
                    diffs.append(f"slot {slot} {key} {b.get(key)!r} (reference {a.get(key)!r})")
            av, bv = a.get("Values") or [], b.get("Values") or []
            # Times differ between simulator starts; their spacing from the record's start must not.
            at, bt = a.get("Times") or [], b.get("Times") or []
            a0, b0 = ref.get("FirstTime") or 0, got.get("FirstTime") or 0
            n = 0
            first = None
            for i in range(min(len(av), len(bv))):
                same_time = (i < len(at) and i < len(bt)
                             and abs(((at[i] - a0) - (bt[i] - b0)) * 86400) < 0.5)
                if av[i] != bv[i] or not same_time:
                    n += 1
                    if first is None:
                        first = f"slot {slot} sample {i}: {bv[i]} (reference {av[i]})"
            n += abs(len(av) - len(bv))
            if len(av) != len(bv):
                diffs.append(f"slot {slot}: {len(bv)} samples (reference {len(av)})")
            if n:
                wrong += n
                if first:
                    diffs.append(first)
        return wrong, diffs

    def reference_collection(self, options):
        link = os.path.join(self.run.dir, "tty-ref")
        for attempt in range(3):
            sim = self.start_sim([(LOGGER, "Murlentrack")], options, link=link)
            try:
                out = os.path.join(self.run.dir, f"reference-{attempt}.hst")
                r = self.collect(link, out, counted=False)
                if r.rc == 0 and os.path.exists(out):
                    record, err = self.samples(out)
                    if record is not None and self.sample_count(record) > 0:
                        return record
            finally:
                sim.stop()
        raise RunError("the reference collection on a clean simulator failed three times")

    def erased(self, link):
        """Words in use after an erase that reported success (registers 182 high, 195 low); None unread."""
        for _ in range(5):
            status, words, _r = self.modbus(LOGGER, 3, 182, 14, link=link, counted=False)
            if status == 0 and words and len(words) == 14:
                return (words[0] << 16) | words[13]
        return None

    def do_collect(self):
        t, run = self.t, self.run
        base = ["--logger-words", str(run.words)]
        ref = self.reference_collection(run.line_options(faults=False) + base)
        per = self.sample_count(ref)
        run.checks = f"{per} samples per collection against a clean collection, header fields, sample spacing"
        if run.erase:
            run.checks += "; words in use read back after a reported erase"
        end = self.deadline()
        sim = None
        try:
            k = 0
            while time.monotonic() < end:
                k += 1
                if sim is None or run.erase:
                    if sim is not None:
                        self.check_alive(sim)
                        sim.stop()
                    # With --erase the memory is gone after a success: every collection gets a fresh logger.
                    sim = self.start_sim([(LOGGER, "Murlentrack")],
                                         run.line_options(seed=run.seed * 1000 + k) + base)
                out = os.path.join(run.dir, f"collect-{k}.hst")
                r = self.collect(self.link, out)
                t.statuses[f"exit {r.rc}"] += 1
                t.values += per
                exists = os.path.exists(out)
                if r.rc in (0, 3):
                    if not exists:
                        t.bad(per, f"collection {k} exited {r.rc} but wrote no file")
                        continue
                    record, err = self.samples(out)
                    if record is None:
                        t.bad(per, f"collection {k} exited {r.rc} with a file the reader refuses: {err}")
                        continue
                    t.status0 += self.sample_count(record)
                    n, diffs = self.compare(ref, record)
                    if n:
                        t.bad(n, f"collection {k} exited {r.rc} with {n} wrong sample(s)/field(s): "
                                 + "; ".join(diffs[:4]))
                    if run.erase and r.rc == 0:
                        left = self.erased(self.link)
                        if left is not None and left != 0:
                            t.bad(1, f"collection {k} reported the logger erased, but it still holds {left} words")
                    if n == 0:
                        os.unlink(out)
                else:
                    if exists:
                        record, err = self.samples(out)
                        n = self.sample_count(record) if record else 0
                        t.bad(max(n, 1), f"collection {k} failed (exit {r.rc}) but left a file "
                                         f"({n} samples)")
                    elif r.rc not in (1,) and not r.hung and not r.crashed:
                        t.odd += 1
                        t.example(f"collection {k} exited {r.rc}: {r.err.strip()[:200]}")
            if sim is not None:
                self.check_alive(sim)
        finally:
            if sim is not None:
                sim.stop()

    def go(self):
        {"modbus": self.do_modbus, "write": lambda: self.do_writes(False), "absent": lambda: self.do_writes(True),
         "k740": self.do_k740, "monitor": self.do_monitor, "collect": self.do_collect}[self.run.kind]()


# ---------------------------------------------------------------- scheduling and the table

def run_all(c, runs):
    for run in runs:
        slug = re.sub(r"[^A-Za-z0-9.]+", "-", run.name).strip("-")
        run.dir = os.path.join(c.work, f"{run.index + 1:02d}-{slug}")
        os.makedirs(run.dir, exist_ok=True)
        run.tally = Tally(run)
    # The minutes go to the runs by weight, as if jobs of them ran side by side the whole time.
    unit = c.minutes * 60 * c.jobs / sum(r.weight for r in runs)
    for run in runs:
        run.seconds = max(3.0, unit * run.weight)
    queue = sorted(runs, key=lambda r: -r.weight)
    lock = threading.Lock()

    def worker():
        while True:
            with lock:
                if not queue:
                    return
                run = queue.pop(0)
            began = time.monotonic()
            try:
                Worker(c, run).go()
            except Interrupted:
                return
            except RunError as e:
                run.tally.errors.append(str(e))
            except Exception as e:  # a fault of this script must not pass for a clean run
                run.tally.errors.append(f"{type(e).__name__}: {e}")
            run.elapsed = time.monotonic() - began
            t = run.tally
            t.log.close()
            if CHILDREN.stopping:
                return
            print(f"soak: done {run.name}: {t.values} values, {t.status0} status 0, {t.wrong} wrong "
                  f"({run.elapsed:.0f} s)", file=sys.stderr, flush=True)

    threads = [threading.Thread(target=worker, daemon=True) for _ in range(min(c.jobs, len(runs)))]
    for th in threads:
        th.start()
    while any(th.is_alive() for th in threads):
        for th in threads:
            th.join(timeout=0.5)


def verdict(run):
    t = run.tally
    share = t.status0 / t.values if t.values else 0.0
    reasons = []
    if t.errors:
        reasons.append("error")
    if t.wrong:
        reasons.append("WRONG")
    if share < run.floor():
        reasons.append("below floor")
    if t.hung:
        reasons.append("hung")
    if t.crashed:
        reasons.append("crashed")
    return share, reasons


def report(c, runs, wall):
    width = max(len(r.name) for r in runs) + 2
    head = (f"{'run':<{width}}{'rate':>5} {'values':>9} {'status0':>9} {'wrong':>7} {'share':>6} {'floor':>6}"
            f" {'secs':>5}  result")
    print(head)
    print("-" * len(head))
    totals = [0, 0, 0]
    failed = 0
    for run in runs:
        t = run.tally
        share, reasons = verdict(run)
        failed += bool(reasons)
        totals[0] += t.values
        totals[1] += t.status0
        totals[2] += t.wrong
        print(f"{run.name:<{width}}{run.rate:>5.2f} {t.values:>9} {t.status0:>9} {t.wrong:>7} {share:>6.3f}"
              f" {run.floor():>6.3f} {run.elapsed:>5.0f}  {', '.join(reasons) or 'ok'}")
    print("-" * len(head))
    share = totals[1] / totals[0] if totals[0] else 0.0
    print(f"{'total':<{width}}{'':>5} {totals[0]:>9} {totals[1]:>9} {totals[2]:>7} {share:>6.3f} {'':>6}"
          f" {wall:>5.0f}  {'FAIL: ' + str(failed) + ' of ' + str(len(runs)) + ' runs' if failed else 'PASS'}")
    print()
    for run in runs:
        t = run.tally
        lines = []
        if run.checks:
            lines.append(f"checked: {run.checks}")
        if t.absent:
            lines.append(f"writes to absent address {ABSENT}: {t.absent}, status 0 in {t.absent_ok} "
                         "(counted wrong; not in values)")
        calls = f"{t.calls} CLI calls"
        if t.statuses:
            label = "exits" if run.kind == "collect" else "statuses"
            calls += f"; {label}: " + ", ".join(
                f"{k}: {n}" for k, n in sorted(t.statuses.items(), key=lambda kv: str(kv[0])))
        if t.hung or t.crashed or t.odd:
            calls += f", {t.hung} hung, {t.crashed} crashed, {t.odd} with unexpected output or exit"
        lines.append(calls)
        lines += [f"error: {e}" for e in t.errors]
        lines += [f"e.g. {e}" for e in t.examples]
        lines += [f"note: {e}" for e in t.notes]
        print(f"{run.name}:")
        for line in lines:
            print(f"    {line}")
    return failed


def main():
    p = argparse.ArgumentParser(description="soak campaign (run through scripts/soak.sh)")
    p.add_argument("minutes", type=float)
    p.add_argument("--cli", required=True)
    p.add_argument("--sim", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--only", default="", help="run only the runs whose names contain this text")
    a = p.parse_args()

    # Our own process group, so that the calling script can end everything we started at once.
    try:
        os.setpgrp()
    except OSError:
        pass

    def stop(signum, _frame):
        CHILDREN.kill_all()
        print(f"soak: interrupted by signal {signum}; every simulator and CLI it started was killed",
              file=sys.stderr, flush=True)
        os._exit(128 + signum)

    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, stop)

    c = Campaign(a)
    runs = [r for r in matrix() if a.only in r.name]
    if not runs:
        print(f"soak: no run's name contains {a.only!r}", file=sys.stderr)
        return 2
    print(f"soak: {len(runs)} runs over {a.minutes:g} min, {c.jobs} at a time")
    print(f"soak: cli {c.cli}")
    if c.steady:
        print(f"soak: sim {c.sim} (has --steady: the fixed values are checked)")
    else:
        print(f"soak: sim {c.sim} (no --steady: only the values that stand still anyway are checked)")
    print(f"soak: work folder {c.work}", flush=True)
    began = time.monotonic()
    try:
        run_all(c, runs)
    finally:
        CHILDREN.kill_all()
    print()
    failed = report(c, runs, time.monotonic() - began)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
