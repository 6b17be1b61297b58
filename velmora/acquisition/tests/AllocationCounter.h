// Number of global operator new calls so far in this test program.
#ifndef ACQUISITION_TESTS_ALLOCATION_COUNTER_H
#define ACQUISITION_TESTS_ALLOCATION_COUNTER_H

long AllocationCount();

#endif
