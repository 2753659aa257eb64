import java.time.Duration;

import com.ostvik.kes.engines.rexx.Rexx;
import com.ostvik.kes.engines.rexx.RexxHaltedException;
import com.ostvik.kes.engines.rexx.RexxOptions;
import com.ostvik.kes.engines.rexx.RunPolicy;

public class UntrustedMacros {
    public static void main(String[] args) {
        RunPolicy policy = RunPolicy.builder()
            .allowPackage("java.util")                        // and its sub-packages
            .allowClass("java.lang.StringBuilder", "java.lang.Math")
            .timeLimit(Duration.ofMillis(500))
            .maxHandles(1_000)
            .maxOutput(10_000)
            .onRefusal(r -> System.out.println("refused: " + r.reason()))
            .build();
        Rexx macros = Rexx.create().with(new RexxOptions().policy(policy)
            .command("EDITOR", command -> command.equals("save") ? 0 : 1));   // the host's commands still work

        String macro = String.join("\n",
            "l = KES('new', 'java.util.ArrayList'); call KES 'invoke', l, 'add', 'pear'",
            "address EDITOR 'save'",
            "signal on syntax name next1",
            "call KES 'static', 'java.lang.Runtime', 'getRuntime'",    // Java beyond the policy
            "next1: signal on syntax name next2",
            "c = KES('invoke', l, 'getClass')",                        // a Class, from an allowed object
            "next2: signal on syntax name next3",
            "address SYSTEM 'rm -rf ~'",                               // Regina's safe mode
            "next3: say 'Rexx saw error' rc",
            "return KES('invoke', l, 'size') KES('static', 'Math', 'max', 2, 7) 'rc' rc");
        System.out.println("macro returned " + macros.run(macro));

        try {
            macros.run("do forever; end");
        } catch (RexxHaltedException e) {
            System.out.println("halted after its time limit: " + e.timedOut());
        }
    }
}
