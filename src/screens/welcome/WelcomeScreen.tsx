import { ArrowRight } from "lucide-react";
import { motion } from "motion/react";
import { useEffect } from "react";
import { useNavigate } from "react-router";
import { Path } from "../../app/navigation";
import { Button } from "../../components/Button";
import { Logo } from "../../components/Logo";
import { fadeIn, growIn, riseIn } from "../shared/motion";

/** The welcome screen moves on to the dashboard by itself after this long. */
export const WELCOME_FORWARD_MS = 3000;

export function WelcomeScreen() {
  const navigate = useNavigate();
  const toDashboard = () => navigate(Path.dashboard);

  useEffect(() => {
    const timer = setTimeout(() => navigate(Path.dashboard), WELCOME_FORWARD_MS);
    return () => clearTimeout(timer);
  }, [navigate]);

  return (
    <div className="flex min-h-[80vh] flex-col items-center justify-center p-4 text-center">
      <motion.div {...growIn}>
        <Logo />
      </motion.div>
      <motion.h1 className="text-3xl font-bold text-primary" {...riseIn(0.3)}>
        Pelquin
      </motion.h1>
      <motion.p className="mt-2 max-w-md text-xl text-gray-600" {...riseIn(0.5)}>
        Compress images and videos with ease
      </motion.p>
      <motion.div className="mt-10" {...fadeIn(1)}>
        <Button
          variant="primary"
          size="lg"
          icon={<ArrowRight size={16} />}
          iconPosition="right"
          onClick={toDashboard}
        >
          Get Started
        </Button>
      </motion.div>
    </div>
  );
}
