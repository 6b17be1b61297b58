// Signal-processing layer: vector statistics, buffer operations, weighting
// windows and the real FFT in conjugate-symmetric packed form.
//
// Conventions shared by every function:
// - Lengths are int element counts. A length <= 0 (or a null pointer) makes a
//   buffer operation or a window do nothing; statistics of an empty vector are
//   described at each function.
// - Buffer operations work in place on their last buffer argument ("dst"); the
//   constant comes first, the length last: nspdbMpy1(2.0, buf, n).
// - The transforms return a status (NSP_OK or a negative NSP_ERR_* value) and
//   write nothing on failure. Everything else returns its result directly.
//
// The packed format of a length-N real transform ("CCS", conjugate-symmetric)
// is the N/2 + 1 complex values X[0] .. X[N/2]; the remaining bins follow from
// X[N - k] = conj(X[k]). X[0] and, for even N, X[N/2] have a zero imaginary part.
//
// Transform direction flags (the last argument of both transforms):
//   NSP_FORW (1): X[k] = sum_n x[n] e^(-2 pi i k n / N), no scaling.
//   NSP_INV  (2): x[n] = (1/N) sum_k X[k] e^(+2 pi i k n / N), scaled by 1/N.
// NSP_NOSCALE (8) may be added to either: NSP_INV | NSP_NOSCALE leaves out the
// 1/N, for a caller that scales the result in a pass of its own anyway.
// So nspdRealFftNip(x, X, order, NSP_FORW) followed by
// nspdCcsFftNip(X, x, order, NSP_INV) gives x back. Both functions accept both
// flags: nspdRealFftNip with NSP_INV yields conj(X)/N, and nspdCcsFftNip with
// NSP_FORW evaluates the unscaled sum with e^(-...). Exactly one of the two
// direction flags must be given.
//
// Plans are made on the first call for a length, direction and buffer alignment
// and kept for the life of the process; creating them is serialised, running
// them is not, so the transforms may be called from several threads at once.
#ifndef NSP_NSP_H
#define NSP_NSP_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DCplx {
  double re;
  double im;
} DCplx;

// Status values of the transforms.
#define NSP_OK 0
#define NSP_ERR_ARG (-1)        // null buffer, order out of range, bad flags, overlapping buffers
#define NSP_ERR_NO_MEMORY (-2)  // the transform could not be planned

// Transform direction flags.
#define NSP_FORW 1
#define NSP_INV 2
// Option of both transforms: no 1/N with NSP_INV.
#define NSP_NOSCALE 8

// Largest supported transform order (length 2^order).
#define NSP_MAX_ORDER 30

// Norm types of nspdNorm.
#define NSP_C 1   // largest magnitude
#define NSP_L1 2  // sum of magnitudes
#define NSP_L2 4  // Euclidean norm

// Names a status value ("ok", "bad argument", ...); never null.
const char* nspStatusText(int status);

// --- Allocation -------------------------------------------------------------
// Buffers aligned for the vector units; null when length <= 0 or on failure.
// Contents are not initialised. Free with nspFree (null is accepted).
double* nspdMalloc(int length);
DCplx* nspzMalloc(int length);
void nspFree(void* ptr);

// --- Buffer operations ------------------------------------------------------
void nspdbCopy(const double* src, double* dst, int n);  // dst[i] = src[i]; may overlap
void nspdbZero(double* dst, int n);                      // dst[i] = 0
void nspzbZero(DCplx* dst, int n);                       // dst[i] = 0 + 0i
void nspdbSet(double val, double* dst, int n);           // dst[i] = val
void nspdbSub1(double val, double* dst, int n);          // dst[i] -= val
void nspdbMpy1(double val, double* dst, int n);          // dst[i] *= val
void nspdbMpy2(const double* src, double* dst, int n);   // dst[i] *= src[i]
void nspsbMpy1(float val, float* dst, int n);            // dst[i] *= val (single precision)
void nspdbSqrt1(double* vec, int n);                     // vec[i] = sqrt(vec[i])

// --- Statistics -------------------------------------------------------------
// Sum, dot product and norm of an empty vector are 0. Mean, maximum, minimum
// and standard deviation of an empty vector are NaN, since no value is right.
double nspdSum(const double* vec, int n);
double nspdMean(const double* vec, int n);
double nspdMax(const double* vec, int n);
double nspdMin(const double* vec, int n);
// Root mean square about the mean: sqrt(sum (x - mean)^2 / n).
double nspdStdDev(const double* vec, int n);
double nspdDotProd(const double* a, const double* b, int n);
// Norm of vec of the given type (NSP_C, NSP_L1, NSP_L2); NaN for any other type.
double nspdNorm(const double* vec, int n, int normType);

// --- Transforms -------------------------------------------------------------
// Real transform of length 2^order: src holds 2^order reals, dst receives
// 2^(order-1) + 1 complex values (1 for order 0). src and dst must not overlap.
int nspdRealFftNip(const double* src, DCplx* dst, int order, int flags);
// Real result of a conjugate-symmetric spectrum: src holds 2^(order-1) + 1
// complex values (1 for order 0) and is not changed, dst receives 2^order reals.
// The imaginary parts of src[0] and src[N/2] are ignored. No overlap allowed.
int nspdCcsFftNip(const DCplx* src, double* dst, int order, int flags);
// dst[i] = re^2 + im^2 of src[i].
void nspzbPowerSpectr(const DCplx* src, double* dst, int n);

// --- Weighting windows --------------------------------------------------------
// Each multiplies vec[0..N-1] in place by the window w(n) of length N, so a
// vector of ones receives the weights themselves. With N = 1 the only weight
// is 1 (the formulas divide by N - 1).
void nspdWinHann(double* vec, int N);         // 0.5 - 0.5 cos(2 pi n/(N-1))
void nspdWinHamming(double* vec, int N);      // 0.54 - 0.46 cos(2 pi n/(N-1))
void nspdWinBartlett(double* vec, int N);     // 2n/(N-1) up to the middle, 2 - 2n/(N-1) after
void nspdWinBlackmanStd(double* vec, int N);  // 0.42 - 0.5 cos(2 pi n/(N-1)) + 0.08 cos(4 pi n/(N-1))
// (a+1)/2 - 0.5 cos(2 pi n/(N-1)) - (a/2) cos(4 pi n/(N-1)), a = -0.5/(1 + cos(2 pi/(N-1))).
// For N = 3 the last cosine is 1 at every n, so the a terms cancel and a is not needed.
void nspdWinBlackmanOpt(double* vec, int N);

#ifdef __cplusplus
}
#endif

#endif
