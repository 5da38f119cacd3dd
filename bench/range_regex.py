#!/usr/bin/env python3
"""range_regex.py LO HI: a regular expression (alternatives, no anchors) that
matches exactly the decimal numbers LO..HI; `range_regex.py test` checks it on
random ranges. The uneven server of download.sh uses it in an nginx map."""
import re, sys, random
def range_regex(lo, hi):
    """Alternatives matching exactly the decimal numbers lo..hi (no leading zeros)."""
    out = []
    def same_len(a, b):  # a, b strings of equal length, a <= b
        if a == b:
            return [a]
        i = 0
        while a[i] == b[i]:
            i += 1
        p, n = a[:i], len(a) - i - 1
        if n == 0:
            return [p + "[%s-%s]" % (a[i], b[i])]
        if a[i+1:] == "0" * n and b[i+1:] == "9" * n:
            return [p + "[%s-%s]" % (a[i], b[i]) + "[0-9]" * n]
        parts = [p + a[i] + x for x in same_len(a[i+1:], "9" * n)]
        if int(b[i]) - int(a[i]) > 1:
            parts.append(p + "[%d-%d]" % (int(a[i]) + 1, int(b[i]) - 1) + "[0-9]" * n)
        parts += [p + b[i] + x for x in same_len("0" * n, b[i+1:])]
        return parts
    a = lo
    while len(str(a)) < len(str(hi)):
        top = 10 ** len(str(a)) - 1
        out += same_len(str(a), str(top))
        a = top + 1
    out += same_len(str(a), str(hi))
    return "|".join(out)
if __name__ == "__main__":
    if sys.argv[1:] == ["test"]:
        for _ in range(300):
            lo = random.randint(0, 10 ** random.randint(1, 9))
            hi = lo + random.randint(0, 10 ** random.randint(1, 9))
            r = re.compile("^(%s)$" % range_regex(lo, hi))
            for x in [lo, hi, lo - 1, hi + 1] + [random.randint(max(0, lo - 1000), hi + 1000) for _ in range(200)]:
                if x >= 0:
                    assert bool(r.match(str(x))) == (lo <= x <= hi), (lo, hi, x)
        print("ok")
    else:
        print(range_regex(int(sys.argv[1]), int(sys.argv[2])))
