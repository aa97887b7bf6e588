// A loadable library that exists only to carry a version table for the tests.
extern "C" int kestrova_fixture_versioned() { return 1; }
