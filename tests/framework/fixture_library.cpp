// A loadable library that exists only to carry a version table for the tests.
extern "C" int kestrova_framework_fixture() { return 1; }
