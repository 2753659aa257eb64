"""The peer: the same calls from Python through JPype (Python calling Java
through JNI), run by bench/run.sh in the same run as ours. Prints
"RESULT name value" lines.

usage: jpype_bench.py JPYPE_JAR CALLS REPS
"""
import sys
import time

import jpype


def best_ns(reps, calls, body):
    best = None
    for _ in range(reps):
        t0 = time.perf_counter()
        body(calls)
        t = (time.perf_counter() - t0) * 1e9 / calls
        best = t if best is None or t < best else best
    return best


def main():
    jar, calls, reps = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    jpype.startJVM(classpath=[jar])
    Math = jpype.JClass('java.lang.Math')
    Objects = jpype.JClass('java.util.Objects')
    sb = jpype.JClass('java.lang.StringBuilder')('hello')
    s10 = '0123456789'
    mib = 'x' * (1 << 20)

    def max_calls(n):
        for _ in range(n):
            r = Math.max(3, 7)
        assert r == 7

    def length_calls(n):
        for _ in range(n):
            r = sb.length()
        assert r == 5

    # A Java string comes back as a Java object; str() makes the Python text.
    def string10_calls(n):
        for _ in range(n):
            r = str(Objects.toString(s10))
        assert r == s10

    def mib_calls(n):
        for _ in range(n):
            r = str(Objects.toString(mib))
        assert len(r) == len(mib)

    for name, body, n in (('max', max_calls, calls), ('length', length_calls, calls),
                          ('string10', string10_calls, calls // 2)):
        body(n // 5)
        print('RESULT jpype_%s_ns %.6g' % (name, best_ns(reps, n, body)))
    mib_calls(20)
    print('RESULT jpype_roundtrip_1m_ms %.6g' % (best_ns(reps, 64, mib_calls) / 1e6))


main()
