// A program without a version table, for the tests.
int main() { return 0; }
