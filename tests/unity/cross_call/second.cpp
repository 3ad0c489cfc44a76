// Sums entries of a shared table, calling a helper with n and 1.5 n.
extern int cross_call_data[64];
namespace {
int scaled(double x)
{
    int s = 0;
    for (int i = 0; i < x; ++i)
        s += cross_call_data[i % 64] ^ 7;
    return s;
}
} // namespace
int cross_call_second(long n) { return scaled(n) + scaled(1.5 * static_cast<double>(n)); }
