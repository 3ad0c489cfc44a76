// Two files that each keep a helper named scaled. Compiled as one unit, the
// second file's call scaled(n) with a long argument is an exact match for
// the first file's helper and goes there.
extern int cross_call_data[64];
namespace {
int scaled(long n)
{
    int s = 0;
    for (long i = 0; i < n; ++i)
        s += cross_call_data[i % 64] * 3;
    return s;
}
} // namespace
int cross_call_first(long n) { return scaled(n); }
