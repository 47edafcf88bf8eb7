// The settings of AddressSanitizer, LeakSanitizer and
// UndefinedBehaviorSanitizer for the programs of the sanitizer build, so that
// a report always fails the run, with a stack, whoever starts the program.
// The environment (ASAN_OPTIONS, ...) still adds to them.
extern "C" {

const char* __asan_default_options() {
  return "detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:"
         "strict_string_checks=1:abort_on_error=0";
}

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

}  // extern "C"
