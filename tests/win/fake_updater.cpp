// A stand-in for the maker's updater program in the update tests: it is signed, verified and
// handed to a recording shell, and never run.
int main() {
    return 0;
}
